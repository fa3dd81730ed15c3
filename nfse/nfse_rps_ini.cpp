#include "nfse/nfse_rps_ini.h"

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
}  // namespace

std::string TLeitorRpsIni::Texto(std::string_view secao, std::string_view chave) const {
  return std::string(tv::Utf8Left(FIni.ReadString(secao, chave, ""), kMaximoValor));
}

int TLeitorRpsIni::Inteiro(std::string_view secao, std::string_view chave, int padrao) const {
  return FIni.ReadInteger(secao, chave, padrao);
}

Currency TLeitorRpsIni::Dinheiro(std::string_view secao, std::string_view chave) const {
  const std::string texto = Texto(secao, chave);
  const TFormatSettings fs = tv::DefaultFormatSettings();
  int64_t bruto = 0;
  if (tv::ParseDecimalScaled(texto, fs.DecimalSeparator, 4, bruto)) return Currency::FromRaw(bruto);
  double valor = 0;
  if (tv::TryStrToFloat(texto, valor, fs) && valor > -9e14 && valor < 9e14) return Currency::FromDouble(valor);
  return Currency{};
}

double TLeitorRpsIni::Taxa(std::string_view secao, std::string_view chave) const {
  double valor = 0;
  return tv::TryStrToFloat(Texto(secao, chave), valor, tv::DefaultFormatSettings()) ? valor : 0.0;
}

TDateTime TLeitorRpsIni::Data(std::string_view secao, std::string_view chave) const {
  TDateTime valor = 0;
  return tv::TryStrToDate(Texto(secao, chave), valor, tv::DefaultFormatSettings()) ? valor : tv::Now();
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
  for (int i = 1; i <= qtdItens; ++i) {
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
