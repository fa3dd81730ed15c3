#!/usr/bin/env python3
"""Writes the rewrite fixtures: one EFD file per layout ("015", "016") with at
least one line of every record code of blocks 0, 1, C, D, E, G and H, each
field holding a value that a dropped or altered field would show.  The record
layouts are the importer's (efd_writer/data/registros.tsv, read through
efd_writer/tools/gen_importadores.py);
the values that a code list constrains are chosen below.  Run once:
    gen_fixtures_carregar.py <repo root>
writes efd_import/carga/tests/fixtures/carregar_<layout>.txt (CP1252, CR LF).
"""
import os
import re
import sys

PERIODO = {"015": ("01", "2021"), "016": ("03", "2022")}

# Values for fields whose text must belong to a code list or keep a width.
POR_CAMPO = {
    "cod_mod": "55", "cod_mod_doc_ref": "06", "uf": "SP", "uf_st": "RJ", "uf_id": "SP",
    "cnpj": "11222333000181", "cpf": "52998224725", "cnpj_interv": "11222333000181",
    "cpf_interv": "52998224725", "cnpj_cpf_col": "11222333000181", "cnpj_cpf_entg": "44555666000199",
    "cnpj_cpf_emit": "11222333000181", "cnpj_emit": "11222333000181",
    "cep": "01310100", "ie": "110042490114", "ie_st": "78811470", "cod_pais": "1058",
    "cst_icms": "000", "cst_ipi": "50", "cst_pis": "01", "cst_cofins": "01", "cfop": "5102",
    "ind_perfil": "A", "ind_ativ": "1", "cod_fin": "0", "unid": "UN", "unid_inv": "UN",
    "unid_conv": "CX", "ser": "1", "serie": "1", "sub": "1",
    "chv_nfe": "35220311222333000181550010000123451000123456",
    "chv_cfe": "35220311222333000181590000000123451000123456",
    "chv_cte": "35220311222333000181570010000045121000045127",
    "chv_doce": "35220311222333000181550010000123451000123456",
    "chv_doce_ref": "35220311222333000181660010000123451000123456",
    "chv_nfe_ret": "35220311222333000181550010000123451000123456",
    "mes_ref": "032022", "mes_doc_ref": "022022", "ind_oper": "0", "ind_emit": "0",
    "ind_pgto": "1", "ind_frt": "1", "ind_mov": "0", "ind_apur": "0", "ind_proc": "1",
    "tipo_item": "00", "tipo_mov": "IM", "mot_inv": "01", "ind_prop": "0", "cod_cons": "01",
    "cod_disp": "01", "ind_tit": "00", "ind_carga": "1", "fin_doce": "1", "ind_dest": "1",
    "cod_grupo_tensao": "01", "tp_ligacao": "1", "cod_sit": "00", "ind_rec": "1",
    "ind_nat_frt": "1", "ind_veic": "1", "ind_nav": "1", "ind_tfa": "1", "ind_frt_red": "1",
    "tp_assinante": "1", "ind_serv": "1", "ind_aj": "1", "ind_doc": "1", "ind_mov_st": "1",
    "ind_mov_fcp_difal": "1", "ind_est": "0", "ind_veic_oper": "2", "tp_chc": "06",
    "tipo_medicao": "1", "ind_med": "1", "tp_prod": "1", "ind_arm": "1", "cod_mot_res": "1",
    "oper": "1", "cod_da": "1", "cod_doc_imp": "1", "ind_exp": "S", "nivel": "2",
    "ind_cta": "A", "cod_nat_cc": "01", "cod_mun": "3550308", "cod_mun_orig": "3550308",
    "cod_mun_dest": "3509502", "cod_mun_ori": "3550308", "cod_mun_col": "3550308",
    "cod_mun_entg": "3509502", "mun": "3550308", "cod_ncm": "10063021", "ex_ipi": "01",
    "cod_gen": "10", "cod_lst": "0101", "cest": "1700400", "temper": "23,5",
    "ind_per_sai": "1,23456789", "tipo_util": "SD01", "ind_ap": "1", "ind_cons": "1",
    "ind_ccrf": "N", "ind_comb": "N", "ind_usina": "N", "ind_va": "N", "ind_ee": "N",
    "ind_cart": "N", "ind_form": "N", "ind_aer": "N", "ind_giaf1": "N", "ind_giaf3": "N",
    "ind_giaf4": "N", "ind_rest_ressarc_compl_icms": "N", "clas_estab_ind": "1",
    "ind_tp_pgto": "1", "ind_seg": "1", "cod_ant_item": "ANT1", "ind_bem": "1",
    "cod_ind_bem": "BEM1", "ident_merc": "1", "nr_parc": "12", "vida_util": "60",
    "tipo_util_": "1", "tp_ct_e": "0", "nat_exp": "1", "pais": "1058", "ind_emit_": "0",
    "cod_inf": "INF1", "cod_obs": "OBS1", "cod_part": "F001", "cod_item": "1001",
    "cod_item_comp": "1002", "cod_item_ipm": "1001", "cod_prod": "1001", "cod_cta": "1.1.01",
    "cod_ccus": "CC01", "cod_nat": "NAT1", "num_tanque": "T01", "num_bico": "2",
    "cod_comb": "GAS1", "ind_dados": "1", "ecf_mod": "ECF-IF", "ecf_fab": "BE050810100000001234",
    "ecf_cx": "1", "nr_sat": "123456789", "cod_aj_apur": "SP020001", "cod_aj": "SP10090001",
    "cod_aj_item": "SP10090001", "cod_inf_obs": "INF1", "cod_obr": "000", "cod_rec": "0462",
    "mes_ref_": "032022", "cod_ajuste": "001", "ind_nt": "1", "cod_class": "0101",
    "cod_tot_par": "T01", "num_proc": "PROC1", "cod_mun_serv": "3550308", "num_cfe": "123",
    "nro_de": "DE1", "nro_re": "RE1", "chc_emb": "CH1", "ind_sp": "0", "vl_bc_icms_uf": "1,5",
    "cod_item_ant": "1001", "ind_trans": "0", "tp_residuo": "1", "dt_alt": None,
    "cod_barra": "7891234567895", "nr_memo": "1", "cod_inf_item": "INFITEM1",
    "ind_mov_difal": "1", "ind_ind": "0", "ener_injet": "12,5", "outras_ded": "13,5",
}


# Values of one record's field, where the field name alone does not decide.
POR_CODIGO = {
    # Fixed-width texts, written filled to their width.
    ("1700", "ser"): "0001", ("1700", "sub"): "001", ("1700", "num_doc_ini"): "000000000123",
    ("1700", "num_doc_fin"): "000000000456", ("1700", "num_aut"): "0" * 56 + "7890",
    ("1710", "num_doc_ini"): "000000000124", ("1710", "num_doc_fin"): "000000000130",
    # The utility bill of an electronic document (model 66) carries its key fields.
    ("C500", "cod_mod"): "66", ("C500", "ind_oper"): "1",
    # Whole numbers of tickets.
    ("D370", "qtd_bilh"): "16",
    # A quantity of five decimals (the writer keeps four of them).
    ("C170", "qtd"): "1,2346",
}
# Fields that the importer accepts but the layouts "015" and "016" leave out.
AUSENTES = {("G125", "vl_parc_aprop")}


def ler_tabelas(raiz):
    """The importer's records in its order: (code, parent, fields, shape) with
    fields as (name, reader, first layout) and shape as (condition, fields)."""
    sys.path[:0] = [os.path.join(raiz, "efd_writer/tools"), os.path.join(raiz, "tools")]
    import gen_importadores as gi
    classes = gi.load_catalogue(os.path.join(raiz, "sped_model/data/entity_catalogue.tsv"),
                                os.path.join(raiz, "sped_model/data/memory_fields.tsv"))
    regs, ordem = gi.read_importers(os.path.join(raiz, "efd_writer/data/registros.tsv"), classes)

    def campos(lista):
        return [(f.name, f.reader, f.written_from) for f in lista]

    return [(c, regs[c]["parent"], campos(regs[c]["fields"]),
             (regs[c]["shape"], campos(regs[c].get("shape_fields", [])))) for c in ordem]


def vale(condicao, nver, fim):
    """Whether a shape's C++ condition holds for a layout and period end."""
    m = re.fullmatch(r"r\.VersaoLeiaute\(\) (>=|==) (\d+)", condicao)
    if m:
        return nver >= int(m.group(2)) if m.group(1) == ">=" else nver == int(m.group(2))
    m = re.fullmatch(r"r\.FimDoPeriodo\(\) <= tv::EncodeDate\((\d+), (\d+), (\d+)\)", condicao)
    return fim <= tuple(int(x) for x in m.groups())


def valor(codigo, nome, leitor, mes, ano, n):
    if (codigo, nome) in POR_CODIGO:
        return POR_CODIGO[(codigo, nome)]
    if leitor == "D":
        return "%02d%s%s" % (10 + n % 15, mes, ano)
    v = POR_CAMPO.get(nome)
    if v is not None:
        return v
    if leitor in ("V", "X"):
        return "%d,5" % (10 + n)
    if leitor == "F":
        return "1,234567"
    if leitor == "I":
        return str(100 + n)
    return "%s%s" % (nome[:3].upper(), codigo)


def main():
    raiz = sys.argv[1]
    regs = ler_tabelas(raiz)  # puts tools/ on the path
    import tabelas_tsv
    filhos = {}
    for codigo, pai, _, _ in regs:
        filhos.setdefault(pai, []).append(codigo)
    campos = {c: (l, forma) for c, _, l, forma in regs}
    # C600 goes to a fixture of its own: the writer writes its consumer
    # counts with decimals, which the importer's whole-number reader refuses,
    # so its output cannot be read back.
    saidas = [(v, "carregar_%s.txt" % v, lambda c: c != "C600") for v in PERIODO]
    saidas.append(("016", "carregar_c600_016.txt", lambda c: c[0] != "C" or c in ("C001", "C600", "C601", "C610", "C690")))
    for versao, nome_arquivo, aceita in saidas:
        mes, ano = PERIODO[versao]
        nver = int(versao)
        ult = {"01": "31", "03": "31"}[mes]
        linhas = []

        def escreve(codigo, n):
            if codigo == "0000":
                vals = [versao, "0", "01%s%s" % (mes, ano), "%s%s%s" % (ult, mes, ano),
                        "EMPRESA TESTE LTDA", "12345678000195", "", "PE", "0321418-40", "2611606",
                        "", "", "B", "0"]
            else:
                defs, (condicao, forma) = campos[codigo]
                if condicao and vale(condicao, nver, (int(ano), int(mes), int(ult))):
                    defs = forma
                vals = [valor(codigo, nm, lt, mes, ano, n + i) for i, (nm, lt, vr) in enumerate(defs)
                        if vr <= nver and (codigo, nm) not in AUSENTES]
            linhas.append("|%s|%s|" % (codigo, "|".join(vals)))
            if codigo == "0001":
                escreve("0002", n)  # 0002 stands between 0001 and 0001's records
            for f in filhos.get(codigo, []):
                if f == "0002" or not aceita(f):
                    continue
                escreve(f, n + 1)

        for bloco in "0CDEGH1":
            abertura = "0000" if bloco == "0" else bloco + "001"
            escreve(abertura, 0)
            if bloco == "0":
                escreve("0001", 0)
            linhas.append("|%s990|%d|" % (bloco, sum(1 for l in linhas if l[1] == bloco) + 1))
            if bloco == "H":
                linhas.append("|K001|1|")
                linhas.append("|K990|2|")
        linhas.append("|9001|1|")
        linhas.append("|9990|2|")
        linhas.append("|9999|%d|" % (len(linhas) + 1))
        destino = os.path.join(raiz, "efd_import/carga/tests/fixtures", nome_arquivo)
        tabelas_tsv.escrever(destino, "".join(l + "\r\n" for l in linhas), encoding="cp1252")


if __name__ == "__main__":
    main()
