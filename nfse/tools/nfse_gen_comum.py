"""What the generators of nfse/tools share: reading a TSV of nfse/data and
writing an output only when its text changed (so its dependants are not
rebuilt for nothing)."""
import os


def ler(dados, nome):
    """The rows of a TSV file split at tabs, without blank and '#' lines."""
    with open(os.path.join(dados, nome), encoding='utf-8') as f:
        return [l.rstrip('\n').split('\t') for l in f if l.strip() and not l.startswith('#')]


def gravar_se_mudou(caminho, texto):
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    if os.path.exists(caminho) and open(caminho, encoding='utf-8').read() == texto:
        return
    with open(caminho, 'w', encoding='utf-8') as f:
        f.write(texto)
