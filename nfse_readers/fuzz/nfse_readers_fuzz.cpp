// libFuzzer target: any bytes as an RPS, an NFS-e or a provider's answer.
// Every reader must either read it or raise (std::exception); it must never
// crash, overrun or hang. The field reader's walk through a list is also
// checked against cuts made from scratch, and the markup search against a
// plain one.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "dfe/base/leitor.h"
#include "helpers/busca_texto.h"
#include "helpers/utf8.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfse_ret_abrir_sessao.h"
#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_readers/nfse_ret_subs.h"
#include "nfse_readers/nfser.h"

namespace {

constexpr int kProvedores = TNFSeEnumInfo<TnfseProvedor>::Count;

// One provider of each layout and version, so that every layout reader
// sees every input.
const std::vector<TnfseProvedor>& UmPorLayout() {
  static const std::vector<TnfseProvedor> lista = [] {
    std::vector<TnfseProvedor> v;
    std::vector<std::pair<TLayOutXML, TVersaoNFSe>> vistos;
    for (int p = 1; p < kProvedores; ++p) {
      const auto provedor = static_cast<TnfseProvedor>(p);
      const std::pair chave{NFSeConversao::ProvedorParaLayOutXML(provedor),
                            NFSeConversao::ProvedorParaVersaoNFSe(provedor)};
      bool visto = false;
      for (const auto& c : vistos) visto = visto || c == chave;
      if (!visto) {
        vistos.push_back(chave);
        v.push_back(provedor);
      }
    }
    return v;
  }();
  return lista;
}

template <class F>
void SemFalha(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

// The names of the first elements of the text, for the list walks.
// One answer reader of kind T over the input, as the given provider's.
template <class T>
void LerResposta(TnfseProvedor provedor, const std::string& texto) {
  SemFalha([&] {
    T r;
    r.Provedor = provedor;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  });
}

std::vector<std::string> Nomes(std::string_view t) {
  std::vector<std::string> nomes;
  for (size_t p = t.find('<'); p != std::string_view::npos && nomes.size() < 4; p = t.find('<', p + 1)) {
    size_t q = p + 1;
    while (q < t.size() && q - p < 24 && t[q] != '>' && t[q] != ' ' && t[q] != '/' && t[q] != '<') ++q;
    if (q > p + 1) nomes.emplace_back(t.substr(p + 1, q - p - 1));
  }
  return nomes;
}

void ConferirLeitor(const std::string& texto) {
  TLeitor l;
  l.Arquivo = texto;
  for (const std::string& nome : Nomes(texto)) {
    for (int item = 1; item <= 8; ++item) {
      TLeitor novo;
      novo.Arquivo = texto;
      if (l.rExtrai(1, nome, "", item) != novo.rExtrai(1, nome, "", item)) __builtin_trap();
    }
    const std::string agulha = "<" + nome;
    if (tv::BuscarTexto(texto, agulha, 1) != std::string_view(texto).find(agulha, 1)) __builtin_trap();
    const std::string maior = tv::UpperAscii(agulha);
    if (tv::BuscarTextoSemCaixa(texto, maior) != tv::UpperAscii(texto).find(maior)) __builtin_trap();
    SemFalha([&] {
      l.Grupo = texto;
      for (const auto tipo : {TDFeTipoCampo::tcStr, TDFeTipoCampo::tcInt, TDFeTipoCampo::tcDe2,
                              TDFeTipoCampo::tcDatHor})
        (void)l.rCampo(tipo, nome, "x");
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string texto(reinterpret_cast<const char*>(data), size);
  ConferirLeitor(texto);

  // A reader used again reads the next text too.
  TNFSe nfse;
  TNFSeR leitor(&nfse);
  for (const TnfseProvedor provedor : UmPorLayout()) {
    SemFalha([&] {
      TNFSe nova;
      leitor.NFSe = &nova;
      leitor.Provedor = provedor;
      leitor.Leitor.Arquivo = texto;
      leitor.LerXml();
    });
  }

  // The answer readers with one provider picked by the input.
  uint32_t h = 2166136261u;
  for (const unsigned char c : texto) h = (h ^ c) * 16777619u;
  const auto provedor = static_cast<TnfseProvedor>(1 + h % (kProvedores - 1));
  LerResposta<TRetornoNFSe>(provedor, texto);
  LerResposta<TretEnvLote>(provedor, texto);
  LerResposta<TretSitLote>(provedor, texto);
  LerResposta<TretCancNFSe>(provedor, texto);
  LerResposta<TretSubsNFSe>(provedor, texto);
  LerResposta<TretAbrirSessao>(provedor, texto);
  return 0;
}
