// A generated retailer month rewritten by the program: every record of the
// blocks it reads comes back with the same values in the same order, block K
// comes from the ERP, block 9 counts what was written, and text keeps its
// characters.
#include <map>

#include "acceptance/tests/aceitacao.h"

namespace {

using namespace Aceitacao;

std::vector<std::string> Campos(const std::string& linha) {
  std::vector<std::string> r;
  size_t ini = 1;
  while (ini < linha.size()) {
    size_t fim = linha.find('|', ini);
    if (fim == std::string::npos) fim = linha.size();
    r.push_back(linha.substr(ini, fim - ini));
    ini = fim + 1;
  }
  return r;
}

// A decimal text ("1.234,50" is not used in EFD: no thousands) reduced to a
// canonical form; empty reads as zero. False when it is not a number.
bool Decimal(const std::string& s, std::string& canonico) {
  std::string inteiro, fracao;
  bool virgula = false, negativo = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '-' && i == 0) negativo = true;
    else if (c == ',' && !virgula) virgula = true;
    else if (c >= '0' && c <= '9') (virgula ? fracao : inteiro) += c;
    else return false;
  }
  inteiro.erase(0, inteiro.find_first_not_of('0'));
  fracao.erase(fracao.find_last_not_of('0') + 1);
  canonico = (inteiro.empty() ? "0" : inteiro) + "," + fracao;
  if (negativo && canonico != "0,") canonico = "-" + canonico;
  return true;
}

// The writer formats numbers its own way: decimals may lose trailing zeros
// or turn into an empty field when zero, and the country code loses its
// leading zero. Codes and texts must come back exactly.
bool MesmoValor(const std::string& reg, size_t i, const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::string ca, cb;
  const bool algumDecimal = a.find(',') != std::string::npos || b.find(',') != std::string::npos;
  const bool paisDo0150 = reg == "0150" && i == 3;
  if ((algumDecimal || paisDo0150) && Decimal(a, ca) && Decimal(b, cb)) return ca == cb;
  return false;
}

bool MesmaLinha(const std::string& a, const std::string& b) {
  const auto fa = Campos(a), fb = Campos(b);
  if (fa.size() != fb.size() || fa.empty()) return false;
  for (size_t i = 0; i < fa.size(); ++i)
    if (!MesmoValor(fa[0], i, fa[i], fb[i])) return false;
  return true;
}

std::string Codigo(const std::string& linha) { return linha.substr(1, 4); }
bool Fechamento(const std::string& cod) { return cod.size() == 4 && cod.substr(1) == "990"; }
// What the program does not read from the file: blocks B, K and 9 and the closing records.
bool NaoLido(const std::string& cod) { return cod[0] == 'B' || cod[0] == 'K' || cod[0] == '9' || Fechamento(cod); }
// What the program may add: block K with its items, units and participants, and what is recounted.
bool PodeSerAcrescentado(const std::string& cod) {
  return NaoLido(cod) || cod == "0150" || cod == "0190" || cod == "0200";
}

// Block 9 and the closing records of `linhas` agree with the lines.
void ConferirContagens(const std::vector<std::string>& linhas) {
  std::map<std::string, uint64_t> porCodigo, porBloco;
  for (const auto& l : linhas) {
    ++porCodigo[Codigo(l)];
    ++porBloco[Codigo(l).substr(0, 1)];
  }
  std::map<std::string, uint64_t> declarados;
  for (const auto& l : linhas) {
    const auto f = Campos(l);
    if (f[0] == "9900") declarados[f[1]] = std::stoull(f[2]);
    if (Fechamento(f[0])) {
      EXPECT_EQ(std::stoull(f[1]), porBloco[f[0].substr(0, 1)]) << l;
    }
  }
  EXPECT_EQ(declarados, porCodigo);
  EXPECT_EQ(linhas.back(), "|9999|" + std::to_string(linhas.size()) + "|");
}

class Reescrita : public TInstalacao {};

// Branch 1 keeps block K in the ERP fixture, branch 2 does not.
TEST_F(Reescrita, ArquivoGeradoVoltaSemPerda) {
  struct {
    double mib;
    int semente, filial;
    std::string blocoK;
  } casos[] = {
      {1, 3, 1, "\r\n|K001|0|\r\n|K100|01012024|31012024|\r\n"},
      {10, 5, 1, "\r\n|K001|0|\r\n|K100|01012024|31012024|\r\n"},
      {0.5, 11, 2, "\r\n|K001|1|\r\n|K990|2|\r\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.mib) + " MiB, branch " + std::to_string(c.filial));
    for (const auto& f : ArquivosEfd()) fs::remove(FPastaEfd / f);
    const std::string& entrada = Gerado(c.mib, c.semente);
    const auto r = Rodar(entrada, {}, c.filial);
    ASSERT_EQ(r.Saida, 0) << r.Erro;
    ASSERT_EQ(FAmb->Motivo(), "") << r.Erro;
    EXPECT_EQ(FAmb->Codigo(), "-1");
    EXPECT_EQ(ReadFile(FPastaEfd / "SPED.old"), entrada);
    EXPECT_EQ(ArquivosEfd(), (std::set<std::string>{"SPED.old", "SPED.txt"}));

    const std::string novo = ReadFile(Entrada());
    ASSERT_GE(novo.size(), 2u);
    EXPECT_EQ(novo.substr(novo.size() - 2), "\r\n");
    const auto saida = Linhas(novo);
    std::vector<std::string> lidas;
    for (const auto& l : Linhas(entrada))
      if (!NaoLido(Codigo(l))) lidas.push_back(l);

    // Every line read is written again, in order; whatever else is written is an addition the run may make.
    size_t proxima = 0;
    int inesperadas = 0;
    for (const auto& l : saida) {
      if (proxima < lidas.size() && MesmaLinha(lidas[proxima], l)) {
        ++proxima;
        continue;
      }
      if (!PodeSerAcrescentado(Codigo(l)) && ++inesperadas <= 3)
        ADD_FAILURE() << "unexpected line " << l << "; next expected: "
                      << (proxima < lidas.size() ? lidas[proxima] : "(none)");
    }
    EXPECT_EQ(inesperadas, 0);
    EXPECT_EQ(proxima, lidas.size()) << "first line not written again: "
                                     << lidas[std::min(proxima, lidas.size() - 1)];

    EXPECT_NE(novo.find(c.blocoK), std::string::npos);
    ConferirContagens(saida);
  }
}

// Text keeps its characters: a file without a byte-order mark is
// Windows-1252 and its bytes come back unchanged (undefined bytes too); a
// UTF-8 file is written back in Windows-1252.
TEST_F(Reescrita, TextoMantemSeusCaracteres) {
  struct {
    const char* nome;
    std::string bom, descricao, esperado;
  } casos[] = {
      {"windows-1252", "", "A\xC7\xDA" "CAR CRISTAL \x81\x9D", "A\xC7\xDA" "CAR CRISTAL \x81\x9D"},
      {"utf-8", "\xEF\xBB\xBF", "A\xC3\x87\xC3\x9A" "CAR CRISTAL", "A\xC7\xDA" "CAR CRISTAL"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    for (const auto& f : ArquivosEfd()) fs::remove(FPastaEfd / f);
    std::string entrada = Gerado(0.5, 11);
    const std::string de = "|000001|PRODUTO 1 EMBALAGEM 2|";
    ASSERT_NE(entrada.find(de), std::string::npos);
    entrada = c.bom + entrada.replace(entrada.find(de), de.size(), "|000001|" + c.descricao + "|");
    const auto r = Rodar(entrada);
    ASSERT_EQ(FAmb->Motivo(), "") << r.Erro;
    EXPECT_EQ(ReadFile(FPastaEfd / "SPED.old"), entrada);
    const std::string novo = ReadFile(Entrada());
    EXPECT_EQ(novo.rfind("|0000|", 0), 0u) << "no byte-order mark is written";
    EXPECT_NE(novo.find("\r\n|0200|000001|" + c.esperado + "|"), std::string::npos);
  }
}

}  // namespace
