#include "nfse/nfse_rps_ini.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "nfse/nfse_ini.h"
#include "nfse/zava_nfse.h"
#include "nfse_model/provedores_tracos.h"

namespace NFSeRpsIni {

namespace {
constexpr size_t kMaximoValor = 2047;

// quantity x unit value at four decimals, halves away from zero; 0 when the
// product does not fit the fixed point.
Currency TotalDoItem(Currency quantidade, Currency unitario) {
  const __int128 produto = static_cast<__int128>(quantidade.raw) * unitario.raw;
  const __int128 metade = produto < 0 ? -5000 : 5000;
  const __int128 total = (produto + metade) / 10000;
  if (total > INT64_MAX || total < INT64_MIN) return Currency{};
  return Currency::FromRaw(static_cast<int64_t>(total));
}

// An optional sign, then decimal digits or "0x" and hexadecimal digits,
// within 32 bits.
bool InteiroDoTexto(std::string_view t, int& out) {
  size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++i;
  int base = 10;
  if (t.size() - i > 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == t.size()) return false;
  int64_t valor = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const int d = c >= '0' && c <= '9'                ? c - '0'
                  : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                       : -1;
    if (d < 0) return false;
    valor = valor * base + d;
    if (valor > int64_t{INT32_MAX} + 1) return false;
  }
  if (negativo) valor = -valor;
  if (valor > INT32_MAX) return false;
  out = static_cast<int>(valor);
  return true;
}

// The item sections the file describes: QtdItens of them, each present.
int ItensDoArquivo(const TCustomIniFile& ini, int qtdItens) {
  const std::string qtd = std::to_string(qtdItens);
  if (qtdItens < 0) throw EZAVaNFSeException("Arquivo RPS: valor inválido em [Servico] QtdItens: " + qtd);
  if (qtdItens > kMaximoItens)
    throw EZAVaNFSeException("Arquivo RPS: [Servico] QtdItens " + qtd + " passa do máximo de " +
                             std::to_string(kMaximoItens) + " itens");
  for (int i = 1; i <= qtdItens; ++i)
    if (!ini.SectionExists(SecaoItem(i)))
      throw EZAVaNFSeException("Arquivo RPS: [Servico] QtdItens " + qtd + ", mas sem a seção [" + SecaoItem(i) + "]");
  return qtdItens;
}
}  // namespace

std::string TLeitorRpsIni::Texto(std::string_view secao, std::string_view chave) const {
  return std::string(tv::Utf8Left(FIni.ReadString(secao, chave, ""), kMaximoValor));
}

void TLeitorRpsIni::Invalido(std::string_view secao, std::string_view chave, std::string_view texto) {
  throw EZAVaNFSeException("Arquivo RPS: valor inválido em [" + std::string(secao) + "] " + std::string(chave) +
                           ": " + std::string(texto));
}

int TLeitorRpsIni::Inteiro(std::string_view secao, std::string_view chave, int padrao) const {
  const std::string texto = Texto(secao, chave);
  if (texto.empty()) return padrao;
  int valor = 0;
  if (!InteiroDoTexto(texto, valor)) Invalido(secao, chave, texto);
  return valor;
}

std::string TLeitorRpsIni::Digitos(std::string_view secao, std::string_view chave) const {
  const std::string numero = NumeroDoRps(Texto(secao, chave));
  return numero.empty() ? "0" : numero;
}

Currency TLeitorRpsIni::Dinheiro(std::string_view secao, std::string_view chave) const {
  const std::string texto = Texto(secao, chave);
  if (texto.empty()) return Currency{};
  int64_t bruto = 0;
  if (!tv::ParseDecimalScaled(texto, tv::DefaultFormatSettings().DecimalSeparator, 4, bruto))
    Invalido(secao, chave, texto);
  return Currency::FromRaw(bruto);
}

double TLeitorRpsIni::Taxa(std::string_view secao, std::string_view chave) const {
  const std::string texto = Texto(secao, chave);
  if (texto.empty()) return 0.0;
  double valor = 0;
  if (!tv::ParseDecimal(texto, tv::DefaultFormatSettings().DecimalSeparator, valor) || !std::isfinite(valor))
    Invalido(secao, chave, texto);
  return valor;
}

TDateTime TLeitorRpsIni::Data(std::string_view secao, std::string_view chave) const {
  const std::string texto = Texto(secao, chave);
  if (texto.empty()) return tv::Now();
  TDateTime valor = 0;
  if (!tv::TryStrToDate(texto, valor, tv::DefaultFormatSettings())) Invalido(secao, chave, texto);
  return valor;
}

std::string NumeroDoRps(std::string_view texto) {
  if (texto.empty()) return {};
  if (texto.size() > 15 || texto.find_first_not_of("0123456789") != std::string_view::npos)
    throw EZAVaNFSeException("Arquivo RPS: número do RPS inválido em [RPS] Numero: " + std::string(texto) +
                             " (de 1 a 15 dígitos)");
  const size_t inicio = texto.find_first_not_of('0');
  return inicio == std::string_view::npos ? "0" : std::string(texto.substr(inicio));
}

std::string SecaoItem(int posicao) {
  char nome[32];
  std::snprintf(nome, sizeof nome, "Item_%03d", posicao);
  return nome;
}

void Abrir(const std::filesystem::path& arquivo, TMemIniFile& ini) {
  std::error_code ec;
  if (arquivo.empty() || !std::filesystem::is_regular_file(arquivo, ec) || !std::ifstream(arquivo))
    throw EZAVaNFSeException("Arquivo RPS não encontrado: " + arquivo.string());
  NFSeIni::Carregar(ini, arquivo);
}

void Ler(const TCustomIniFile& ini, TNFSe& nota, bool lerItens) {
  const TLeitorRpsIni l(ini);
  int qtdItens = 0;
  LerChaves(l, nota, qtdItens);
  if (!lerItens) return;
  for (int i = 1, n = ItensDoArquivo(ini, qtdItens); i <= n; ++i) {
    TItemServicoCollectionItem& item = *nota.Servico.ItemServico.New();
    LerItem(l, SecaoItem(i), item);
    item.Aliquota = nota.Servico.Valores.Aliquota;
    item.CodLCServ = nota.Servico.CodigoTributacaoMunicipio;
    // The file has one service-list item and no item totals: an item's code
    // is the service's, its total what its quantity and unit value make.
    item.ItemListaServico = nota.Servico.ItemListaServico;
    item.ValorTotal = TotalDoItem(item.Quantidade, item.ValorUnitario);
    item.ValorServicos = item.ValorTotal;
  }
}

void Ler(const TCustomIniFile& ini, TNFSe& nota, TnfseProvedor provedor) {
  Ler(ini, nota, Traco::RpsIniItens.Contem(provedor));
}

}  // namespace NFSeRpsIni
