"""What the generators of dfe/tools share: writing an output only when its
text changed, so that what depends on it is not rebuilt for nothing."""
import os


def escrever(caminho, texto):
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    if os.path.exists(caminho):
        with open(caminho, encoding='utf-8') as f:
            if f.read() == texto:
                return
    with open(caminho, 'w', encoding='utf-8') as f:
        f.write(texto)
