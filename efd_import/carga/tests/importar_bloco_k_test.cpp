// Block K built from the ERP database: the builder on a tree imported from a
// fixture EFD file, against a real PostgreSQL server holding the ERP fixture.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "efd_import/carga/importar_bloco_k.h"
#include "efd_import/carga/municipio.h"
#include "efd_import/leitor/tulvo_efd_importar.h"
#include "helpers/date_time.h"
#include "helpers/win1252.h"
#include "platform/ini/ini_file.h"
#include "sped_model/banco/sped_ddl.h"
#include "sped_model/entidades/sped_entities.h"
#include "testing/erp/erp_conexao.h"
#include "testing/erp/erp_fixture.h"
#include "testing/source_folder.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tv::testing::ReadFile;
using tv::testing::TPgTestServer;

fs::path PastaFixtures() { return tv::testing::SourcePath("efd_import/carga/tests/fixtures/erp_k"); }

// The shared fixture schema, the SPED tables the build reads, and this
// folder's tables and data.
std::string CriarBancoErp(TPgTestServer& pg) {
  std::string db = tv::testing::erp::CriarBanco(pg, {"sped_fiscal", "spedf_regh001", "spedf_regh005"});
  pg.Exec(ReadFile(PastaFixtures() / "10_tabelas.sql"), db);
  pg.Exec(ReadFile(PastaFixtures() / "20_dados.sql"), db);
  return db;
}

std::string Texto(const TText& t) { return t.str(); }

class BlocoKTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    if (!TPgTestServer::Available(&why)) return;
    FBanco = CriarBancoErp(TPgTestServer::Shared());
  }

  void SetUp() override {
    std::string why;
    if (!TPgTestServer::Available(&why)) GTEST_SKIP() << why;
    TTabelasGeraisXML::DefinirPastaErp(PastaFixtures());
    FDm = Modulo(FBanco);
  }
  void TearDown() override { TTabelasGeraisXML::DefinirPastaErp({}); }

  std::shared_ptr<TDMCalvex> Modulo(const std::string& banco) {
    return std::shared_ptr<TDMCalvex>(tv::testing::erp::CriarModulo(FPasta.Pasta(), TPgTestServer::Shared(), banco));
  }

  // The fixture file imported for the branch, with block K from the database.
  std::unique_ptr<Tsped_fiscal> Importar(int filial, const std::string& efd, std::shared_ptr<TDMCalvex> dm = {}) {
    TTulvoSpedFiscalImportar imp;
    imp.BlocoK = TulvoBlocoK::Gancho(dm ? dm : FDm);
    imp.ImportarTexto(efd, filial, tv::EncodeDate(2026, 2, 28));
    return imp.Liberar();
  }
  std::unique_ptr<Tsped_fiscal> Importar(int filial) { return Importar(filial, ReadFile(PastaFixtures() / "efd_fevereiro_2026.txt")); }

  static inline std::string FBanco;
  tv::testing::erp::TPastaTemp FPasta;
  std::shared_ptr<TDMCalvex> FDm;
};

struct K200 {
  std::string cod_item;
  double qtd;
  int ind_est;
  std::string cod_part;
};
struct K280 {
  std::string cod_item;
  double pos, neg;
  int ind_est;
  std::string cod_part;
};

TEST_F(BlocoKTest, BranchThatKeepsBlockK) {
  auto sf = Importar(1);
  ASSERT_EQ(sf->spedf_regk001List.Count(), 1u);
  Tspedf_regk001* k001 = sf->spedf_regk001List[0];
  EXPECT_EQ(k001->ind_mov, 0);
  ASSERT_EQ(k001->spedf_regk100List.Count(), 1u);  // the file's own K lines are not read
  Tspedf_regk100* k100 = k001->spedf_regk100List[0];
  EXPECT_EQ(k100->dt_ini, tv::EncodeDate(2026, 2, 1));
  EXPECT_EQ(k100->dt_fin, tv::EncodeDate(2026, 2, 28));

  // Items of types 00-06 and 10 with stock, not suspended; the open order at
  // customer 700 takes 4 kg of sheet out of the own stock. Its 32 screws
  // exceed the own 20: nothing moves. The finished and the fully produced
  // orders move nothing.
  const std::vector<K200> k200 = {
      {"0000000012345", 6, 0, ""},  {"0000000012346", 20, 0, ""}, {"0000000020001", 15, 0, ""},
      {"0000000020002", 3.5, 0, ""}, {"0000000012345", 4, 1, "700"},
  };
  ASSERT_EQ(k100->spedf_regk200List.Count(), k200.size());
  for (size_t i = 0; i < k200.size(); ++i) {
    Tspedf_regk200* k = k100->spedf_regk200List[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(k->dt_est, k100->dt_fin);
    EXPECT_EQ(Texto(k->cod_item), k200[i].cod_item);
    EXPECT_DOUBLE_EQ(k->qtd, k200[i].qtd);
    EXPECT_EQ(k->ind_est, k200[i].ind_est);
    EXPECT_EQ(Texto(k->cod_part), k200[i].cod_part);
  }

  // Corrections keep their decimals, a zero gives none, the month before is
  // out; each is dated at the last inventory before the period.
  const std::vector<K280> k280 = {
      {"0000000012345", 0, 3, 0, ""},
      {"0000000020001", 2.5, 0, 0, ""},
      {"0000000012346", 5, 0, 2, "1000123"},
      {"0000000020001", 1, 0, 1, "999999"},
  };
  ASSERT_EQ(k100->spedf_regk280List.Count(), k280.size());
  for (size_t i = 0; i < k280.size(); ++i) {
    Tspedf_regk280* k = k100->spedf_regk280List[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(k->dt_est, tv::EncodeDate(2025, 12, 31));
    EXPECT_EQ(Texto(k->cod_item), k280[i].cod_item);
    EXPECT_DOUBLE_EQ(k->qtd_cor_pos, k280[i].pos);
    EXPECT_DOUBLE_EQ(k->qtd_cor_neg, k280[i].neg);
    EXPECT_EQ(k->ind_est, k280[i].ind_est);
    EXPECT_EQ(Texto(k->cod_part), k280[i].cod_part);
  }

  // Inventory: 10 kg at 12.50 become 6 own and 4 at the customer; the
  // income-tax value (120 of 125) is shared like the item value; the total stays.
  Tspedf_regh005* h005 = sf->spedf_regh001List[0]->spedf_regh005List[0];
  EXPECT_DOUBLE_EQ(h005->vl_inv, 3282.00);
  ASSERT_EQ(h005->spedf_regh010List.Count(), 4u);
  Tspedf_regh010* proprio = h005->spedf_regh010List[0];
  Tspedf_regh010* terceiro = h005->spedf_regh010List[3];
  EXPECT_DOUBLE_EQ(proprio->qtd, 6);
  EXPECT_DOUBLE_EQ(proprio->vl_item, 75.00);
  EXPECT_DOUBLE_EQ(proprio->vl_item_ir, 72.00);
  EXPECT_EQ(Texto(terceiro->cod_item), "0000000012345");
  EXPECT_EQ(Texto(terceiro->unid), "KG");
  EXPECT_DOUBLE_EQ(terceiro->qtd, 4);
  EXPECT_DOUBLE_EQ(terceiro->vl_unit, 12.5);
  EXPECT_DOUBLE_EQ(terceiro->vl_item, 50.00);
  EXPECT_DOUBLE_EQ(terceiro->vl_item_ir, 48.00);
  EXPECT_EQ(terceiro->ind_prop, 1);
  EXPECT_EQ(Texto(terceiro->cod_part), "700");
  EXPECT_EQ(Texto(terceiro->txt_compl), "CHAPAS ESTOQUE A");
  EXPECT_EQ(Texto(terceiro->cod_cta), "1.1.04.01.001");
  double soma = 0;
  for (Tspedf_regh010* h : h005->spedf_regh010List) soma += h->vl_item;
  EXPECT_NEAR(soma, h005->vl_inv, 1e-9);
  EXPECT_DOUBLE_EQ(h005->spedf_regh010List[1]->qtd, 20);  // the screws stay

  // Block 0: the file's own records first, then what block K named, once each.
  Tspedf_reg0001* r0001 = sf->spedf_reg0001List[0];
  std::vector<std::string> unidades;
  for (auto* u : r0001->spedf_reg0190List) unidades.push_back(Texto(u->unid) + " " + Texto(u->descr));
  EXPECT_EQ(unidades, (std::vector<std::string>{"UN UNIDADE", "KG QUILOGRAMA", "PC PECA"}));

  ASSERT_EQ(r0001->spedf_reg0200List.Count(), 4u);
  struct {
    const char *cod, *descr, *barra, *unid;
    int tipo;
    const char *ncm, *gen;
    double aliq;
  } itens[] = {
      {"0000000012345", "CHAPA ACO LAMINADA 2MM", "7891234500017", "KG", 1, "72085200", "72", 18},
      {"0000000012346", "PARAFUSO SEXTAVADO M8", "", "PC", 1, "73181500", "73", 12},  // NCM of its group
      {"0000000020002", "SUPORTE METALICO", "", "UN", 3, "73269090", "73", 18},
  };
  for (size_t i = 0; i < 3; ++i) {
    Tspedf_reg0200* p = r0001->spedf_reg0200List[i + 1];
    SCOPED_TRACE(itens[i].cod);
    EXPECT_EQ(Texto(p->cod_item), itens[i].cod);
    EXPECT_EQ(Texto(p->descr_item), itens[i].descr);
    EXPECT_EQ(Texto(p->cod_barra), itens[i].barra);
    EXPECT_EQ(Texto(p->unid_inv), itens[i].unid);
    EXPECT_EQ(p->tipo_item, itens[i].tipo);
    EXPECT_EQ(Texto(p->cod_ncm), itens[i].ncm);
    EXPECT_EQ(Texto(p->cod_gen), itens[i].gen);
    ASSERT_TRUE(p->aliq_icms.HasValue());
    EXPECT_DOUBLE_EQ(p->aliq_icms.Value(), itens[i].aliq);
  }

  // Participants: the file's alphanumeric codes are compared as text; the
  // customer, the supplier (code + 1,000,000) and the customer abroad are added.
  ASSERT_EQ(r0001->spedf_reg0150List.Count(), 5u);
  struct {
    const char *cod, *nome;
    int pais;
    const char *cnpj, *cpf, *ie;
    int mun;
    const char *end, *num, *bairro;
  } part[] = {
      {"700", "PARCEIRA METAIS", 1058, "11222333000181", "", "254123987", 4209102, "RUA DAS INDUSTRIAS", "450",
       "DISTRITO INDUSTRIAL"},
      {"1000123", "AÇOS BRASIL S.A.", 1058, "33444555000172", "", "110042490114", 3550308, "AV. DO ESTADO", "5000",
       "CAMBUCI"},
      {"999999", "ACME CORP", 2496, "", "", "", 9999999, "", "", "SOUTH BEACH"},
  };
  for (size_t i = 0; i < 3; ++i) {
    Tspedf_reg0150* p = r0001->spedf_reg0150List[i + 2];
    SCOPED_TRACE(part[i].cod);
    EXPECT_EQ(Texto(p->cod_part), part[i].cod);
    EXPECT_EQ(Texto(p->nome), part[i].nome);
    EXPECT_EQ(Texto(p->cod_pais), std::to_string(part[i].pais));
    EXPECT_EQ(Texto(p->cnpj), part[i].cnpj);
    EXPECT_EQ(Texto(p->cpf), part[i].cpf);
    EXPECT_EQ(Texto(p->ie), part[i].ie);
    EXPECT_EQ(p->cod_mun, part[i].mun);
    EXPECT_EQ(Texto(p->endereco), part[i].end);
    EXPECT_EQ(Texto(p->num), part[i].num);
    EXPECT_EQ(Texto(p->bairro), part[i].bairro);
  }
}

TEST_F(BlocoKTest, BranchWithoutBlockKGetsOnlyK001) {
  for (int filial : {2, 3}) {  // set to "N", inactive
    SCOPED_TRACE(filial);
    auto sf = Importar(filial);
    ASSERT_EQ(sf->spedf_regk001List.Count(), 1u);
    EXPECT_EQ(sf->spedf_regk001List[0]->ind_mov, 1);
    EXPECT_TRUE(sf->spedf_regk001List[0]->spedf_regk100List.empty());
    Tspedf_reg0001* r0001 = sf->spedf_reg0001List[0];
    EXPECT_EQ(r0001->spedf_reg0150List.Count(), 2u);
    EXPECT_EQ(r0001->spedf_reg0190List.Count(), 1u);
    EXPECT_EQ(r0001->spedf_reg0200List.Count(), 1u);
    EXPECT_EQ(sf->spedf_regh001List[0]->spedf_regh005List[0]->spedf_regh010List.Count(), 3u);
  }
}

TEST_F(BlocoKTest, UnknownBranchIsRefusedNamingIt) {
  try {
    Importar(9);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "A filial 9 não existe no cadastro de filiais do ERP: o bloco K não pode ser gerado para ela.");
  }
}

TEST_F(BlocoKTest, NoInventoryMovementSkipsSplitAndCorrections) {
  std::string efd = ReadFile(PastaFixtures() / "efd_fevereiro_2026.txt");
  const size_t ini = efd.find("|H001|0|");
  const size_t fim = efd.find("|H990|");
  efd.replace(ini, fim - ini, "|H001|1|\r\n");
  auto sf = Importar(1, efd);
  Tspedf_regk100* k100 = sf->spedf_regk001List[0]->spedf_regk100List[0];
  EXPECT_EQ(k100->spedf_regk200List.Count(), 4u);
  EXPECT_DOUBLE_EQ(k100->spedf_regk200List[0]->qtd, 10);
  EXPECT_TRUE(k100->spedf_regk280List.empty());
  EXPECT_EQ(sf->spedf_reg0001List[0]->spedf_reg0150List.Count(), 2u);
}

TEST_F(BlocoKTest, SalesActivityReadsTheSalesBalance) {
  TPgTestServer& pg = TPgTestServer::Shared();
  const std::string banco = CriarBancoErp(pg);
  pg.Exec("UPDATE cadsys SET atividade = 'V'", banco);
  auto sf = Importar(1, ReadFile(PastaFixtures() / "efd_fevereiro_2026.txt"), Modulo(banco));
  Tspedf_regk100* k100 = sf->spedf_regk001List[0]->spedf_regk100List[0];
  ASSERT_EQ(k100->spedf_regk200List.Count(), 2u);  // 99 kg of sheet, 4 of them at the customer
  EXPECT_DOUBLE_EQ(k100->spedf_regk200List[0]->qtd, 95);
  EXPECT_DOUBLE_EQ(k100->spedf_regk200List[1]->qtd, 4);
}

// A tree with block 0 and an empty block K for the branch and period.
std::unique_ptr<Tsped_fiscal> Arvore(int filial, TDateTime ini, TDateTime fim) {
  auto sf = std::make_unique<Tsped_fiscal>(filial, fim);
  auto* r0000 = sf->Append<Tspedf_reg0000>(sf.get());
  r0000->dt_ini = ini;
  r0000->dt_fin = fim;
  auto* r0001 = sf->Append<Tspedf_reg0001>(sf.get());
  sf->SetText(sf->Append<Tspedf_reg0150>(r0001)->cod_part, "C0001");
  return sf;
}

TEST_F(BlocoKTest, ItemsAndUnitsTheErpLacks) {
  auto sf = Arvore(1, tv::EncodeDate(2026, 2, 1), tv::EncodeDate(2026, 2, 28));
  TTulvoSpedFiscalImportarBloco_K k(*FDm);
  k.sped_fiscal = sf.get();
  const struct {
    const char* codigo;
    const char* mensagem;
  } casos[] = {
      {"0000000099999", "Matrícula Não Encontrada 0000000099999"},
      {"0000000050001", "Matrícula Não Encontrada 0000000050001"},  // suspended for the branch
      {"0000000070001", "Unidade não encontrada CX"},
      {"0000000030001", ""},
      {"0000000030001", ""},  // once
  };
  for (const auto& c : casos) EXPECT_EQ(k.IncluirItem(c.codigo), c.mensagem) << c.codigo;
  Tspedf_reg0001* r0001 = sf->spedf_reg0001List[0];
  ASSERT_EQ(r0001->spedf_reg0200List.Count(), 2u);  // the one whose unit is missing stays added
  Tspedf_reg0200* servico = r0001->spedf_reg0200List[1];
  EXPECT_EQ(servico->tipo_item, 9);
  EXPECT_FALSE(servico->aliq_icms.HasValue());  // services carry no ICMS rate
  EXPECT_EQ(r0001->spedf_reg0190List.Count(), 1u);
}

TEST_F(BlocoKTest, Participants) {
  auto sf = Arvore(1, tv::EncodeDate(2026, 2, 1), tv::EncodeDate(2026, 2, 28));
  TTulvoSpedFiscalImportarBloco_K k(*FDm);
  k.sped_fiscal = sf.get();
  const struct {
    const char* codigo;
    const char* erro;  // empty: added (or already there)
  } casos[] = {
      {"C0001", ""},  // the file's own alphanumeric code
      {"802", ""},
      {"802", ""},
      {"1000999", "Participante Não Encontrado 1000999"},
      {"1000000", "Participante Não Encontrado 1000000"},
      {"9000000", "Participante Não Encontrado 9000000"},
      {"801", "Município Não Encontrado em TabelasGerais.xml: CIDADE PERDIDA/MG"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.codigo);
    std::string erro;
    try {
      k.IncluirParticipante(c.codigo);
    } catch (const Exception& e) {
      erro = e.what();
    }
    EXPECT_EQ(erro, c.erro);
  }
  Tspedf_reg0001* r0001 = sf->spedf_reg0001List[0];
  ASSERT_EQ(r0001->spedf_reg0150List.Count(), 2u);
  Tspedf_reg0150* pf = r0001->spedf_reg0150List[1];  // a person: CPF, no IE
  EXPECT_EQ(Texto(pf->cpf), "98765432100");
  EXPECT_EQ(Texto(pf->cnpj), "");
  EXPECT_EQ(Texto(pf->ie), "");
  EXPECT_EQ(Texto(pf->endereco), "AV AFONSO PENA");
  EXPECT_EQ(Texto(pf->num), "1500");
  EXPECT_EQ(pf->cod_mun, 3106200);
}

TEST_F(BlocoKTest, LastInventoryDate) {
  const struct {
    int filial;
    TDateTime ini;
    TDateTime esperado;
  } casos[] = {
      {1, tv::EncodeDate(2026, 2, 1), tv::EncodeDate(2025, 12, 31)},
      {1, tv::EncodeDate(2025, 12, 1), tv::EncodeDate(2025, 6, 30)},
      // no inventory before the period: the end of the month before it
      {2, tv::EncodeDate(2026, 3, 1), tv::EncodeDateTime(2026, 2, 28, 23, 59, 59, 999)},
  };
  for (const auto& c : casos) {
    auto sf = Arvore(c.filial, c.ini, tv::EndOfTheMonth(c.ini));
    TTulvoSpedFiscalImportarBloco_K k(*FDm);
    k.sped_fiscal = sf.get();
    EXPECT_NEAR(k.DataUltimoInventario(), c.esperado, 1e-9) << c.filial;
  }
}

// ---- the program, run on the fixture file against the fixture database ----

// The enciphering side of the program's text cipher, to write the test's
// "SERVIDOR.INI" (ASCII texts only); the program under test deciphers it.
std::string Cifrar(std::string_view texto, std::string_view chave) {
  char buf[8];
  int b = 0x5A;
  std::snprintf(buf, sizeof buf, "%04X", b);
  std::string r = buf;
  size_t ik = 0;
  for (unsigned char ch : texto) {
    b = ((b + ch) % 255) ^ static_cast<unsigned char>(chave[ik]);
    ik = (ik + 1) % chave.size();
    std::snprintf(buf, sizeof buf, "%02X", b & 0xFF);
    r += buf;
  }
  return r;
}

const std::string kChave = "ChaveDeTesteDoBlocoK-0123456789-abcdefghijklmnopqrstuvwxyz-ABCDEFGHI";

fs::path ProgramaTulvoSped() {
  if (const char* b = std::getenv("TV_BINARY_DIR")) return fs::path(b) / "frame" / "TulvoSped";
  // (this test runs from <build>/efd_import/carga/)
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path() / "frame" / "TulvoSped";
}

class BlocoKProgramaTest : public BlocoKTest {
 protected:
  void SetUp() override {
    BlocoKTest::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(ProgramaTulvoSped())) GTEST_SKIP() << "TulvoSped not built: " << ProgramaTulvoSped();
    ASSERT_EQ(kChave.size(), 68u);
    FErp = FPasta.Pasta() / "PROGRAMS";
    fs::create_directories(FErp);
    FCfg = FPasta.Pasta() / "TulvoSped.cfg";
    tv::testing::erp::Gravar(FCfg, "[Seguranca]\r\nChaveCriptografia=" + kChave + "\r\n");
    fs::permissions(FCfg, fs::perms::owner_read | fs::perms::owner_write);
    GravarServidorIni(FBanco);
    fs::copy_file(PastaFixtures() / "TabelasGerais.xml", FErp / "TabelasGerais.xml");
  }

  void GravarServidorIni(const std::string& banco) {
    TPgTestServer& pg = TPgTestServer::Shared();
    tv::testing::erp::Gravar(FErp / "SERVIDOR.INI", "[PGSQL]\r\nServer=" + pg.Host() + "\r\nPort=" +
                                                  std::to_string(pg.Port()) + "\r\nDatabase=" + banco +
                                                  "\r\nUser=" + Cifrar(pg.User(), kChave) +
                                                  "\r\nPassword=" + Cifrar("senha-de-teste", kChave) + "\r\n");
  }

  // Runs the program for the branch on a copy of the fixture file; the lines
  // of the rewritten file (UTF-8). With `motivo`, the run is expected to
  // fail with that reason and leave the input as it was.
  std::vector<std::string> Rodar(int filial, const std::string& motivo = "") {
    const fs::path efd = FPasta.Pasta() / ("SPED_" + std::to_string(filial) + ".txt");
    fs::copy_file(PastaFixtures() / "efd_fevereiro_2026.txt", efd, fs::copy_options::overwrite_existing);
    setenv("CALVEX_PROGRAMS_DIR", FErp.c_str(), 1);
    setenv("TULVOSPED_CFG", FCfg.c_str(), 1);
    const std::string exe = ProgramaTulvoSped().string(), f = std::to_string(filial), arq = efd.string();
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(f.c_str()),
                    const_cast<char*>("2026-02-10"), const_cast<char*>(arq.c_str()), nullptr};
    pid_t pid = 0;
    int st = -1;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) == 0) waitpid(pid, &st, 0);
    unsetenv("TULVOSPED_CFG");
    unsetenv("CALVEX_PROGRAMS_DIR");
    // A failed run says so in its status too.
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == (motivo.empty() ? 0 : 3)) << st;
    TIniFile resultado(FErp / "Tulvo_Sped.ini");
    EXPECT_EQ(resultado.ReadString("Geral", "Codigo", ""), "-1");
    EXPECT_EQ(resultado.ReadString("Geral", "Motivo", "<nada>"), motivo);
    if (!motivo.empty()) {
      EXPECT_EQ(ReadFile(efd), ReadFile(PastaFixtures() / "efd_fevereiro_2026.txt"));
      EXPECT_FALSE(fs::exists(fs::path(efd).replace_extension(".old")));
    }
    std::vector<std::string> linhas;
    std::istringstream in(tv::Win1252ToUtf8(ReadFile(efd)));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      linhas.push_back(l);
    }
    return linhas;
  }

  static std::vector<std::string> Registros(const std::vector<std::string>& linhas,
                                            std::initializer_list<std::string_view> codigos) {
    std::vector<std::string> r;
    for (const auto& l : linhas)
      for (std::string_view c : codigos)
        if (l.rfind("|" + std::string(c) + "|", 0) == 0) r.push_back(l);
    return r;
  }

  fs::path FErp, FCfg;
};

TEST_F(BlocoKProgramaTest, RewritesTheFileWithBlockKFromTheErp) {
  const auto linhas = Rodar(1);
  EXPECT_EQ(Registros(linhas, {"K001", "K100", "K200", "K280", "K990"}),
            (std::vector<std::string>{
                "|K001|0|",
                "|K100|01022026|28022026|",
                "|K200|28022026|0000000012345|6,000|0||",
                "|K200|28022026|0000000012346|20,000|0||",
                "|K200|28022026|0000000020001|15,000|0||",
                "|K200|28022026|0000000020002|3,500|0||",
                "|K200|28022026|0000000012345|4,000|1|700|",
                "|K280|31122025|0000000012345||3,000|0||",
                "|K280|31122025|0000000020001|2,500||0||",
                "|K280|31122025|0000000012346|5,000||2|1000123|",
                "|K280|31122025|0000000020001|1,000||1|999999|",
                "|K990|12|",
            }));
  EXPECT_EQ(Registros(linhas, {"0150", "0190", "0200"}),
            (std::vector<std::string>{
                "|0150|C0001|CLIENTE BALCAO LTDA|1058|44555666000199|||4209102||RUA A|10||CENTRO|",
                "|0150|F00001|FORNECEDOR ALFA LTDA|1058|55666777000188||254999888|4209102||RUA B|20||CENTRO|",
                "|0150|700|PARCEIRA METAIS|1058|11222333000181||254123987|4209102||RUA DAS INDUSTRIAS|450||DISTRITO INDUSTRIAL|",
                "|0150|1000123|AÇOS BRASIL S.A.|1058|33444555000172||110042490114|3550308||AV. DO ESTADO|5000||CAMBUCI|",
                "|0150|999999|ACME CORP|2496||||9999999|||||SOUTH BEACH|",
                "|0190|UN|UNIDADE|",
                "|0190|KG|QUILOGRAMA|",
                "|0190|PC|PECA|",
                "|0200|0000000020001|ESTANTE ACO 5 PRATELEIRAS|7891234500109||UN|04|94032090||94||18,00||",
                "|0200|0000000012345|CHAPA ACO LAMINADA 2MM|7891234500017||KG|01|72085200||72||18,00||",
                "|0200|0000000012346|PARAFUSO SEXTAVADO M8|||PC|01|73181500||73||12,00||",
                "|0200|0000000020002|SUPORTE METALICO|||UN|03|73269090||73||18,00||",
            }));
  EXPECT_EQ(Registros(linhas, {"H005", "H010"}),
            (std::vector<std::string>{
                "|H005|31122025|3282,00|01|",
                "|H010|0000000012345|KG|6,000|12,500000|75,00|0||CHAPAS ESTOQUE A|1.1.04.01.001|72,00|",
                "|H010|0000000012346|PC|20,000|0,350000|7,00|0||||7,00|",
                "|H010|0000000020001|UN|15,000|210,000000|3150,00|0||||3150,00|",
                "|H010|0000000012345|KG|4,000|12,500000|50,00|1|700|CHAPAS ESTOQUE A|1.1.04.01.001|48,00|",
            }));
}

// A file whose block K names a participant without 0150 would be refused
// by the validator: the run fails instead of reporting success.
TEST_F(BlocoKProgramaTest, ParticipantTheErpLacksFailsTheRun) {
  TPgTestServer& pg = TPgTestServer::Shared();
  const std::string banco = CriarBancoErp(pg);
  pg.Exec("DELETE FROM cadfor WHERE fornecedor = 123", banco);
  GravarServidorIni(banco);
  Rodar(1, "Processando Bloco K para o banco de dados: Participante Nao Encontrado 1000123");
}

TEST_F(BlocoKProgramaTest, BranchWithoutBlockKWritesK001Alone) {
  const auto linhas = Rodar(2);
  EXPECT_EQ(Registros(linhas, {"K001", "K100", "K200", "K280", "K990"}),
            (std::vector<std::string>{"|K001|1|", "|K990|2|"}));
  EXPECT_EQ(Registros(linhas, {"0150", "0190", "0200"}).size(), 4u);
  EXPECT_EQ(Registros(linhas, {"H010"}).size(), 3u);
}

// The example script creates the mapped tables from a committed copy of
// their DDL; it must stay what the mapping registry emits
// (TV_GRAVAR_TABELAS_MAPEADAS=1 rewrites it).
TEST(BlocoKFixture, CommittedMappedTablesMatchTheRegistry) {
  std::vector<std::string> tabelas = tv::testing::erp::TabelasProducao();
  for (const char* t : {"sped_fiscal", "spedf_regh001", "spedf_regh005"}) tabelas.push_back(t);
  const std::string ddl = "-- Generated from the SPED mapping registry (SpedMapping::PostgresDdl); do not edit.\n" +
                          SpedMapping::PostgresDdl(tabelas);
  const fs::path arquivo = PastaFixtures() / "tabelas_mapeadas.sql";
  if (std::getenv("TV_GRAVAR_TABELAS_MAPEADAS")) tv::testing::erp::Gravar(arquivo, ddl);
  EXPECT_EQ(ReadFile(arquivo), ddl);
}

TEST(BlocoKCodigo, ItemCodeIsThirteenCharacters) {
  EXPECT_EQ(TulvoBlocoK::CodigoItem("12345"), "0000000012345");
  EXPECT_EQ(TulvoBlocoK::CodigoItem("12345678901234"), "2345678901234");
}

}  // namespace
