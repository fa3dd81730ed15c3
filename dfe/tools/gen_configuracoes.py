#!/usr/bin/env python3
"""Generates the copy and the INI reading and writing of the settings classes
from their key tables.

usage: gen_configuracoes.py <data folder> <output folder>

Reads configuracoes.tsv (its header describes the columns) and writes
dfe_configuracoes_gen.cpp (Assign, GravarIni and LerIni of every class) and
dfe/componente/dfe_configuracoes_chaves_gen.h (the keys as data, for the tests). Each
class's row count is checked against its classe row, so that a lost or
doubled row fails the build instead of silently dropping a setting (the
classe rows are the table's counts).
"""
import os
import re
import sys

import tabelas_tsv
from tabelas_tsv import escrever

SECOES = {'DFe', 'Proxy', 'sessao', '-'}
TIPOS = {'bool', 'int', 'uint32', 'texto', 'valor', 'objeto'}
GRAVADO = {'sim', 'vazio', 'nunca', '-'}
PADRAO = {'inicial', 'calculado'}
CAMPO = re.compile(r'^[A-Za-z]\w*(\(\))?(\.[A-Za-z]\w*(\(\))?)*$')
MEMBRO = re.compile(r'^[A-Za-z]\w*$')


class Erro(Exception):
    pass


def ler(caminho):
    """The classes in file order, each (name, [rows as dicts])."""
    classes = []
    esperado = {}
    for c in tabelas_tsv.ler(caminho, contagem=False):
        onde = f'{os.path.basename(caminho)}:{c.numero}'
        if c[0] == 'classe':
            if len(c) != 3 or not MEMBRO.match(c[1]) or not c[2].isdigit():
                raise Erro(f'{onde}: a classe row is "classe<TAB>name<TAB>rows"')
            if c[1] in esperado:
                raise Erro(f'{onde}: class {c[1]} twice')
            esperado[c[1]] = int(c[2])
            classes.append((c[1], []))
            continue
        if not classes:
            raise Erro(f'{onde}: a key row before the first classe row')
        if len(c) != 8:
            raise Erro(f'{onde}: {len(c)} columns, expected 8')
        secao, chave, tipo, campo, padrao, gravado, leitura, copia = c
        ordinal = tipo.startswith('ordinal:')
        if not ordinal and tipo not in TIPOS:
            raise Erro(f'{onde}: unknown type {tipo}')
        if secao not in SECOES:
            raise Erro(f'{onde}: unknown section {secao}')
        so_copia = secao == '-'
        if so_copia != (tipo in ('valor', 'objeto')) or so_copia != (chave == '-'):
            raise Erro(f'{onde}: a row only copied has no section, no key and the type valor or objeto')
        if so_copia != (gravado == '-') or so_copia != (leitura == '-'):
            raise Erro(f'{onde}: written and reading are "-" exactly on rows only copied')
        if gravado not in GRAVADO or padrao not in PADRAO:
            raise Erro(f'{onde}: unknown written {gravado} or default {padrao}')
        if not CAMPO.match(campo) or (leitura not in ('valor', '-') and not MEMBRO.match(leitura)):
            raise Erro(f'{onde}: bad field {campo} or reading {leitura}')
        if copia != '-' and not copia.isdigit():
            raise Erro(f'{onde}: copy is a place or "-"')
        classes[-1][1].append(dict(secao=secao, chave=chave, tipo=tipo, campo=campo, padrao=padrao,
                                   gravado=gravado, leitura=leitura,
                                   copia=None if copia == '-' else int(copia), onde=onde))
    for nome, linhas in classes:
        verificar(nome, linhas, esperado[nome])
    vistas = {}
    for nome, linhas in classes:
        for l in linhas:
            if l['secao'] == '-':
                continue
            k = (l['secao'], l['chave'])
            if k in vistas:
                raise Erro(f'{l["onde"]}: key {k[0]}/{k[1]} also in {vistas[k]}')
            vistas[k] = nome
    return classes


def verificar(nome, linhas, esperado):
    if len(linhas) != esperado:
        raise Erro(f'{nome}: {len(linhas)} rows, its classe row says {esperado}')
    campos = [l['campo'] for l in linhas]
    if len(set(campos)) != len(campos):
        raise Erro(f'{nome}: a field in two rows')
    lugares = sorted(l['copia'] for l in linhas if l['copia'] is not None)
    if lugares != list(range(1, len(lugares) + 1)):
        raise Erro(f'{nome}: the copy places are not 1 to {len(lugares)}, each once')
    na_sessao = False
    for l in linhas:
        if l['secao'] == 'sessao':
            na_sessao = True
        elif l['secao'] != '-' and na_sessao:
            raise Erro(f'{l["onde"]}: a {l["secao"]} row after the session rows')


def c_texto(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def setter(campo, valor):
    """The statement that sets the field to the expression valor."""
    base, _, ultimo = campo.rpartition('.')
    prefixo = base + '.' if base else ''
    if ultimo.endswith('()'):
        return f'{prefixo}Set{ultimo[:-2]}({valor});'
    return f'{prefixo}{ultimo} = {valor};'


def secao_c(l):
    return 's' if l['secao'] == 'sessao' else c_texto(l['secao'])


def gravar(l):
    sec, chave, campo = secao_c(l), c_texto(l['chave']), l['campo']
    if l['gravado'] == 'vazio':
        return f'ini.WriteString({sec}, {chave}, "");'
    tipo = l['tipo']
    if tipo == 'bool':
        return f'ini.WriteBool({sec}, {chave}, {campo});'
    if tipo in ('int', 'uint32'):
        return f'ini.WriteInteger({sec}, {chave}, {campo});'
    if tipo == 'texto':
        return f'ini.WriteString({sec}, {chave}, {campo});'
    return f'ini.WriteInteger({sec}, {chave}, Ordinal({campo}));'


def ler_chave(l):
    sec, chave, campo, tipo = secao_c(l), c_texto(l['chave']), l['campo'], l['tipo']
    if l['leitura'] != 'valor':
        return ['{',
                f'  std::string v = {l["leitura"]}(ini.ReadString({sec}, {chave}, ""));',
                '  ' + setter(campo, 'v'),
                '  ZAVaUtil::LimparMemoria(v.data(), v.size());',
                '}']
    if tipo == 'bool':
        valor = f'ini.ReadBool({sec}, {chave}, {campo})'
    elif tipo == 'int':
        valor = f'ini.ReadInteger({sec}, {chave}, {campo})'
    elif tipo == 'uint32':
        valor = f'static_cast<uint32_t>(ini.ReadInt64({sec}, {chave}, {campo}))'
    elif tipo == 'texto':
        valor = f'ini.ReadString({sec}, {chave}, {campo})'
    else:
        valor = f'LerOrdinal(ini, {sec}, {chave}, {campo}, {tipo[len("ordinal:"):]})'
    return [setter(campo, valor)]


def copiar(nome, l):
    campo = l['campo']
    origem = f'const_cast<{nome}&>(de)' if l['padrao'] == 'calculado' else 'de'
    if l['tipo'] == 'objeto':
        return f'{campo}.Assign({origem}.{campo});'
    return setter(campo, f'{origem}.{campo}')


def corpo_ini(linhas, fazer):
    """The statements of the keyed rows: the fixed sections, then the
    session's, which an empty session skips."""
    fixas = [l for l in linhas if l['secao'] not in ('-', 'sessao')]
    sessao = [l for l in linhas if l['secao'] == 'sessao']
    out = []
    for l in fixas:
        out += fazer(l)
    if sessao:
        out += ['const std::string& s = FConfiguracoes.SessaoIni;', 'if (s.empty()) return;']
        for l in sessao:
            out += fazer(l)
    return out


def gerar(classes):
    cpp = ['// Generated by dfe/tools/gen_configuracoes.py from dfe/data/configuracoes.tsv;',
           '// do not edit.',
           '#include <cstdint>',
           '#include <string>',
           '#include <string_view>',
           '',
           '#include "dfe/componente/dfe_configuracoes.h"',
           '#include "helpers/zava_util.h"',
           '#include "platform/ini/ini_file.h"',
           '',
           'namespace {',
           '',
           'template <class T>',
           'int Ordinal(T valor) {',
           '  return static_cast<int>(valor);',
           '}',
           '',
           '// An ordinal outside the enumeration keeps the current value.',
           'template <class T>',
           'T LerOrdinal(const TCustomIniFile& ini, std::string_view secao, std::string_view chave, T atual,',
           '             T ultimo) {',
           '  const int v = ini.ReadInteger(secao, chave, Ordinal(atual));',
           '  return v >= 0 && v <= Ordinal(ultimo) ? static_cast<T>(v) : atual;',
           '}',
           '',
           '}  // namespace',
           '']

    def metodo(assinatura, linhas):
        cpp.append(assinatura + ' {')
        cpp.extend('  ' + l for l in linhas)
        cpp.append('}')
        cpp.append('')

    for nome, linhas in classes:
        cpp.append(f'// ---- {nome} ' + '-' * max(4, 72 - len(nome)))
        cpp.append('')
        copia = sorted((l for l in linhas if l['copia'] is not None), key=lambda l: l['copia'])
        metodo(f'void {nome}::Assign(const {nome}& de)', [copiar(nome, l) for l in copia])
        constante = '' if any(l['padrao'] == 'calculado' for l in linhas) else ' const'
        metodo(f'void {nome}::GravarIni(TCustomIniFile& ini){constante}',
               corpo_ini([l for l in linhas if l['gravado'] != 'nunca'], lambda l: [gravar(l)]))
        metodo(f'void {nome}::LerIni(const TCustomIniFile& ini)', corpo_ini(linhas, ler_chave))

    h = ['#pragma once',
         '// Generated by dfe/tools/gen_configuracoes.py from dfe/data/configuracoes.tsv;',
         '// do not edit. The keys of the settings classes as data, in the order of',
         '// the table; "ultimo" is the last ordinal of an ordinal key (else -1).',
         '#include <string_view>',
         '',
         '#include "dfe/componente/dfe_configuracoes.h"',
         '',
         'namespace DFeConfiguracoes {',
         '',
         'struct TChave {',
         '  std::string_view classe, secao, chave, tipo, gravado;',
         '  int ultimo;',
         '};',
         '',
         'inline constexpr TChave kChaves[] = {']
    for nome, linhas in classes:
        for l in linhas:
            if l['secao'] == '-':
                continue
            tipo = l['tipo']
            ultimo = f'static_cast<int>({tipo[len("ordinal:"):]})' if tipo.startswith('ordinal:') else '-1'
            tipo = 'ordinal' if tipo.startswith('ordinal:') else tipo
            h.append(f'    {{{c_texto(nome)}, {c_texto(l["secao"])}, {c_texto(l["chave"])}, {c_texto(tipo)}, '
                     f'{c_texto(l["gravado"])}, {ultimo}}},')
    h += ['};', '', '}  // namespace DFeConfiguracoes', '']
    return '\n'.join(cpp), '\n'.join(h)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    dados, saida = sys.argv[1], sys.argv[2]
    try:
        classes = ler(os.path.join(dados, 'configuracoes.tsv'))
    except Erro as e:
        sys.exit(f'configuracoes.tsv: {e}')
    cpp, h = gerar(classes)
    escrever(os.path.join(saida, 'dfe_configuracoes_gen.cpp'), cpp)
    escrever(os.path.join(saida, 'dfe', 'componente', 'dfe_configuracoes_chaves_gen.h'), h)


if __name__ == '__main__':
    main()
