#include "nfse/nfse_rps_ini.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/number_parse.h"
#include "helpers/utf8.h"
#include "nfse/base/nfse_ini.h"
#include "nfse/zava_nfse.h"
#include "nfse_model/provedores_tracos.h"

namespace NFSeRpsIni {

namespace {
constexpr size_t kMaximoValor = 2047;

// An amount of four decimals, 0 when it does not fit the fixed point.
Currency DeBruto(__int128 bruto) {
  if (bruto > INT64_MAX || bruto < INT64_MIN) return Currency{};
  return Currency::FromRaw(static_cast<int64_t>(bruto));
}

// quantity x unit value at four decimals, halves away from zero; 0 when the
// product does not fit the fixed point.
Currency TotalDoItem(Currency quantidade, Currency unitario) {
  const __int128 produto = static_cast<__int128>(quantidade.raw) * unitario.raw;
  const __int128 metade = produto < 0 ? -5000 : 5000;
  return DeBruto((produto + metade) / 10000);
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

// The service's amount split over the items by their totals, in cents, the
// last item taking what the rounding left, so that the items add up to the
// service's amount; equal parts when the totals add up to nothing.
std::vector<Currency> Partes(Currency total, const std::vector<Currency>& pesos) {
  __int128 soma = 0;
  for (const Currency& p : pesos) soma += p.raw;
  std::vector<Currency> partes;
  __int128 dado = 0;
  for (size_t i = 0; i < pesos.size(); ++i) {
    __int128 parte = 0;
    if (i + 1 == pesos.size()) {
      parte = total.raw - dado;
    } else {
      const __int128 peso = soma != 0 ? pesos[i].raw : 1;
      const __int128 de = soma != 0 ? soma : static_cast<__int128>(pesos.size());
      // Rounded to cents once: rounding to four decimals first would move a
      // share of x,xx495 up a cent.
      const __int128 produto = static_cast<__int128>(total.raw) * peso;
      const __int128 centavos = de * 100;
      const __int128 metade = (produto < 0) != (centavos < 0) ? -(centavos / 2) : centavos / 2;
      parte = (produto + metade) / centavos * 100;
    }
    dado += parte;
    partes.push_back(DeBruto(parte));
  }
  return partes;
}

// A key the item's section gives with a value.
bool Dado(const TCustomIniFile& ini, const std::string& secao, std::string_view chave) {
  return !tv::Trim(ini.ReadString(secao, chave, "")).empty();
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
  // The INI's own reading of a whole number, within 32 bits.
  int64_t valor = 0;
  if (!TCustomIniFile::TextoInteiro(texto, valor) || valor < INT32_MIN || valor > INT32_MAX)
    Invalido(secao, chave, texto);
  return static_cast<int>(valor);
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
  TDadosServico& s = nota.Servico;
  const TValores& v = s.Valores;
  // What each item gives of its own: its base, its rate, its ISS.
  struct TProprio {
    bool Base, Aliquota, Iss;
  };
  std::vector<TProprio> proprios;
  std::vector<Currency> totais;
  for (int i = 1, n = ItensDoArquivo(ini, qtdItens); i <= n; ++i) {
    const std::string secao = SecaoItem(i);
    TItemServicoCollectionItem& item = *s.ItemServico.New();
    LerItem(l, secao, item);
    proprios.push_back({Dado(ini, secao, "BaseCalculo"), Dado(ini, secao, "Aliquota"), Dado(ini, secao, "ValorIss")});
    if (!proprios.back().Aliquota) item.Aliquota = v.Aliquota;
    item.CodLCServ = s.CodigoTributacaoMunicipio;
    // The file has one service-list item and no item totals: an item's code
    // is the service's, its total what its quantity and unit value make.
    item.ItemListaServico = s.ItemListaServico;
    item.ValorTotal = TotalDoItem(item.Quantidade, item.ValorUnitario);
    item.ValorServicos = item.ValorTotal;
    // Every layout writes one description or the other: the item's other
    // one when it gives only one, else the service's.
    if (item.Descricao.empty()) item.Descricao = item.Discriminacao.empty() ? s.Discriminacao : item.Discriminacao;
    if (item.Discriminacao.empty()) item.Discriminacao = item.Descricao;
    totais.push_back(item.ValorTotal);
  }
  // The base and the ISS an item does not give: its share, by its total, of
  // what the items that give theirs leave of the service's; the ISS of an
  // item with a base or rate of its own is its base at its rate. So the
  // items add up to the service's amounts unless their own keys say otherwise.
  const int n = s.ItemServico.Count();
  auto repartir = [&](Currency servico, auto dado, auto valor) {
    __int128 resto = servico.raw;
    std::vector<Currency> pesos;
    for (int i = 0; i < n; ++i) {
      if (dado(i))
        resto -= valor(i).raw;
      else
        pesos.push_back(totais[static_cast<size_t>(i)]);
    }
    const std::vector<Currency> partes = Partes(DeBruto(resto), pesos);
    size_t k = 0;
    for (int i = 0; i < n; ++i)
      if (!dado(i)) valor(i) = partes[k++];
  };
  auto item = [&](int i) -> TItemServicoCollectionItem& { return *s.ItemServico.Items(i); };
  auto proprio = [&](int i) -> const TProprio& { return proprios[static_cast<size_t>(i)]; };
  repartir(v.BaseCalculo, [&](int i) { return proprio(i).Base; }, [&](int i) -> Currency& { return item(i).BaseCalculo; });
  for (int i = 0; i < n; ++i) {
    const TProprio& p = proprio(i);
    if (p.Iss || !(p.Base || p.Aliquota)) continue;
    const double valor = static_cast<double>(item(i).BaseCalculo.raw) * item(i).Aliquota / 100.0;
    // Rounded to cents once, halves away from zero.
    item(i).ValorIss = valor > -9e18 && valor < 9e18 ? Currency::FromRaw(std::llround(valor / 100.0) * 100)
                                                     : Currency{};
  }
  repartir(v.ValorIss, [&](int i) { return proprio(i).Iss || proprio(i).Base || proprio(i).Aliquota; },
           [&](int i) -> Currency& { return item(i).ValorIss; });
}

void Ler(const TCustomIniFile& ini, TNFSe& nota, TnfseProvedor provedor) {
  Ler(ini, nota, Traco::RpsIniItens.Contem(provedor));
}

}  // namespace NFSeRpsIni
