// libFuzzer target: any bytes as an RPS, an NFS-e or a provider's answer.
// Every reader must either read it or raise (std::exception); it must never
// crash, overrun or hang. The field reader's walk through a list is also
// checked against cuts made from scratch, and the markup search, the
// element and group searches and the answer's cleaning against plain ones.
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
#include "nfse_readers/nfse_ret_comum.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_readers/nfse_ret_subs.h"
#include "nfse_readers/nfser.h"

namespace {

constexpr int kProvedores = TNFSeEnumInfo<TnfseProvedor>::Count;

// XML's white space.
bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One provider of each layout and version, so that every layout reader
// sees every input.
const std::vector<TnfseProvedor>& UmPorLayout() {
  // Built on the first call and kept, since the fuzzer calls the target over and over and the list
  // does not depend on the input.
  static const std::vector<TnfseProvedor> lista = [] {
    std::vector<TnfseProvedor> v;
    std::vector<std::pair<TLayOutXML, TVersaoNFSe>> vistos;
    // Starts at 1, leaving out value 0; the pick by hash in the entry point leaves it out as well.
    for (int p = 1; p < kProvedores; ++p) {
      const auto provedor = static_cast<TnfseProvedor>(p);
      const std::pair chave{NFSeConversao::ProvedorParaLayOutXML(provedor),
                            NFSeConversao::ProvedorParaVersaoNFSe(provedor)};
      bool visto = false;
      for (const auto& c : vistos) visto = visto || c == chave;
      // The first provider with a given pair of layout and version stands for all later ones with
      // the same pair.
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
  // Catches std::exception and nothing else: anything of another type still ends the run, and so
  // does __builtin_trap, which is no exception and marks a failed comparison.
  try {
    f();
  } catch (const std::exception&) {
  }
}

// The names of the first elements of the text, for the list walks.
// One answer reader of kind T over the input, as the given provider's.
template <class T>
void LerResposta(TnfseProvedor provedor, const std::string& texto) {
  // The reader is built inside the guard and its result is dropped, because a false from LerXml is
  // a valid outcome for arbitrary bytes.
  SemFalha([&] {
    T r;
    r.Provedor = provedor;
    r.Leitor.Arquivo = texto;
    r.LerXml();
  });
}

std::vector<std::string> Nomes(std::string_view t) {
  std::vector<std::string> nomes;
  // Gives at most four names, repeats included, each cut at 23 characters. A closing tag gives
  // none, because the scan stops at its slash: "<a b><c/></c>" gives a and c.
  for (size_t p = t.find('<'); p != std::string_view::npos && nomes.size() < 4; p = t.find('<', p + 1)) {
    size_t q = p + 1;
    while (q < t.size() && q - p < 24 && t[q] != '>' && !Branco(t[q]) && t[q] != '/' && t[q] != '<') ++q;
    if (q > p + 1) nomes.emplace_back(t.substr(p + 1, q - p - 1));
  }
  return nomes;
}

// The plain forms of what the field reader finds, searching upper-cased
// copies with std::string::find: the content of an element and the first
// group of a name (see TLeitor::rCampo and rExtrai).
constexpr size_t npos = std::string::npos;

// Whether a closing tag's name ending at `q` is closed there: white space,
// then '>'.
bool FechaEm(const std::string& t, size_t q) {
  while (q < t.size() && Branco(t[q])) ++q;
  return q < t.size() && t[q] == '>';
}

// Positions are found in upper-cased copies but the content is cut from the original text, which
// relies on UpperAscii keeping each byte in its place. The result keeps its letter case and is
// trimmed.
std::string ConteudoSimples(const std::string& grupo, const std::string& tag, const std::string& tagParada) {
  const std::string g = tv::UpperAscii(grupo);
  const std::string t = tv::UpperAscii(tv::Trim(tag));
  const std::string parada = tv::UpperAscii(tv::Trim(tagParada));
  // A name that is blank or starts with '<' or '/' finds nothing.
  if (t.empty() || t[0] == '<' || t[0] == '/') return {};
  const std::string abertura = "<" + t + ">";
  auto fechamento = [&](size_t de) {
    // Goes past closing tags that merely begin with the name: looking for A, "</AB>" is skipped
    // and "</A >" is taken.
    for (size_t p = g.find("</" + t, de); p != npos; p = g.find("</" + t, p + 1))
      if (FechaEm(g, p + t.size() + 2)) return p;
    return npos;
  };
  const size_t fecha = fechamento(0);
  if (fecha == npos) return {};
  // Ends right after the name in the first closing tag, so an opening that comes after that tag is
  // not considered.
  const std::string janela = g.substr(0, fecha + abertura.size());
  size_t abre = npos;
  bool vazio = false;
  // Looks for the first opening without attributes. A self-closed element met before it makes the
  // whole result empty, even when a filled one follows: "<A/><A>1</A>" gives "".
  for (size_t p = janela.find("<" + t); p != npos; p = janela.find("<" + t, p + 1)) {
    const std::string depois = g.substr(p + t.size() + 1);
    if (!depois.empty() && depois[0] == '>') {
      abre = p;
      break;
    }
    size_t r = 0;
    while (r < depois.size() && Branco(depois[r])) ++r;
    if (p < fecha && depois.substr(r, 2) == "/>") vazio = true;
  }
  const size_t pararEm = parada.empty() ? npos : g.find("<" + parada + ">");
  size_t de = npos;
  // Left empty on purpose: de stays npos, which the end of the function turns into "".
  if (vazio) {
  } else if (abre != npos && (pararEm == npos || abre <= pararEm)) {
    de = abre + abertura.size();
  } else if (pararEm != npos) {
    size_t comAtributos = npos;
    // The stop tag comes before a plain opening, or there is none, so an opening with attributes
    // is accepted if it stands ahead of the stop tag.
    for (size_t p = g.find("<" + t); p != npos && comAtributos == npos; p = g.find("<" + t, p + 1))
      if (p + t.size() + 1 < g.size() && Branco(g[p + t.size() + 1])) comAtributos = p;
    if (comAtributos != npos && comAtributos < pararEm) {
      const size_t gt = g.find('>', comAtributos);
      if (gt != npos) de = gt + 1;
    }
  } else if (abre == npos && g.find(abertura, fecha) == npos) {
    // With neither a plain opening nor a stop tag, the content starts after the last '>' before
    // the closing tag, or at the start of the text if there is none. For "<A x="1">5</A>" the
    // closing tag is at 10 and that '>' at 8, so the cut runs from 9 to 10 and gives "5".
    const size_t gt = fecha == 0 ? npos : g.rfind('>', fecha - 1);
    de = gt == npos ? 0 : gt + 1;
  }
  // The first closing tag may stand before the opening that was chosen; the next one after the
  // opening then ends the content.
  const size_t ate = de == npos ? npos : de <= fecha ? fecha : fechamento(de);
  return ate != npos && ate > de ? std::string(tv::Trim(std::string_view(grupo).substr(de, ate - de))) : "";
}

// Unlike ConteudoSimples, this search minds letter case, and it returns the group with its tags.
std::string GrupoSimples(const std::string& texto, const std::string& tag) {
  const std::string nome(tv::Trim(tag));
  // Where the first closing tag starts and one past its end.
  auto fechamento = [&](size_t de, size_t& fim) {
    size_t prefixo = npos;
    for (size_t p = texto.find("</" + nome, de); p != npos; p = texto.find("</" + nome, p + 1)) {
      size_t q = p + nome.size() + 2;
      if (q >= texto.size()) break;
      // A closing tag that continues with ':' is second choice, kept in case no proper closing tag
      // follows. Its end is one past the colon; a proper one found later overwrites fim.
      if (texto[q] == ':' && prefixo == npos) {
        prefixo = p;
        fim = q + 1;
      }
      if (!FechaEm(texto, q)) continue;
      while (texto[q] != '>') ++q;
      fim = q + 1;
      return p;
    }
    return prefixo;
  };
  size_t fim = npos;
  const size_t primeiro = fechamento(0, fim);
  if (primeiro == npos) return {};
  const std::string corte = texto.substr(0, fim);
  size_t abre = npos, branco = npos, prefixo = npos;
  // An opening that ends right after the name wins over an earlier one with attributes, and one
  // with white space wins over one with ':'. So "<G a="1"><G>x</G>" gives "<G>x</G>".
  for (size_t p = corte.find("<" + nome); p != npos; p = corte.find("<" + nome, p + 1)) {
    const size_t q = p + nome.size() + 1;
    if (q >= corte.size()) break;
    if (corte[q] == '>') {
      abre = p;
      break;
    }
    if (Branco(corte[q]) && branco == npos) branco = p;
    if (corte[q] == ':' && prefixo == npos) prefixo = p;
  }
  if (abre == npos) abre = branco != npos ? branco : prefixo;
  if (abre == npos) return {};
  return std::string(tv::TrimRight(std::string_view(texto).substr(abre, fim - abre)));
}

// The answer cleanings as they were made first, one whole copy per step.
std::string LimpezaSimples(std::string_view texto) {
  static constexpr std::string_view kPrefixos[] = {
      "ns1:", "ns2:", "ns3:", "ns4:", "ns5:", "tc:", "ii:", "p1:", "env:", "nfse:",
      "soap:", "soap12:", "soapenv:", "SOAP-ENV:", "tin:", "a:", "b:", "s:", "p:", "tipos:"};
  std::string s;
  // After '<' or '</' the prefixes are tried once each, in the order of the table, so the order
  // decides what remains: "<ns1:ns2:A" becomes "<A", but "<ns2:ns1:A" becomes "<ns1:A".
  for (size_t de = 0;;) {
    const size_t menor = texto.find('<', de);
    if (menor == npos) {
      s.append(texto.substr(de));
      break;
    }
    size_t nome = menor + 1;
    if (nome < texto.size() && texto[nome] == '/') ++nome;
    s.append(texto.substr(de, nome - de));
    for (std::string_view prefixo : kPrefixos)
      if (texto.substr(nome, prefixo.size()) == prefixo) nome += prefixo.size();
    de = nome;
  }
  std::string semLang;
  for (size_t de = 0;;) {
    // The attribute goes together with the one white space character before it, so the search
    // never starts at 0, where no character would precede it.
    size_t p = s.find("xml:lang=\"pt-BR\"", de == 0 ? 1 : de + 1);
    while (p != npos && !Branco(s[p - 1])) p = s.find("xml:lang=\"pt-BR\"", p + 1);
    semLang.append(s, de, p == npos ? npos : p - 1 - de);
    if (p == npos) break;
    // The attribute is 16 characters long, and the white space before it was already left out of
    // the copy.
    de = p + 16;
  }
  auto declaracoes = [](const std::string& t, auto aceita) {
    std::string saida;
    size_t pos = 0;
    for (;;) {
      size_t achou = t.find("xmlns=\"", pos + 1);
      while (achou != npos && !Branco(t[achou - 1])) achou = t.find("xmlns=\"", achou + 1);
      if (achou == npos) break;
      // Steps back onto the white space, so that achou + 8 is the first character of the value. An
      // unclosed quote ends the scan, and the rest is copied as it stands.
      --achou;
      const size_t fim = t.find('"', achou + 8);
      if (fim == npos) break;
      saida.append(t, pos, achou - pos);
      if (!aceita(std::string_view(t).substr(achou + 8, fim - achou - 8))) saida.append(t, achou, fim + 1 - achou);
      pos = fim + 1;
    }
    return saida.append(t, pos);
  };
  s = declaracoes(semLang, [](std::string_view v) { return v.empty(); });
  for (std::string_view caminho : {"/Nfse/arquivos/nfse_3.xsd", "/webserviceabrasf/vsd/servico_enviar_lote_rps_resposta.xsd",
                                   "/webserviceabrasf/vsd/tipos_complexos.xsd", "/ABRASF/arquivos/nfse.xsd", "/nfse.xsd"})
    s = declaracoes(s, [caminho](std::string_view v) {
      for (std::string_view esquema : {"http://", "https://"}) {
        // The value must be a scheme, a host that is not empty and has no slash or space, and then
        // exactly this path. A further folder between host and path keeps the declaration.
        if (v.size() <= esquema.size() + caminho.size() || v.substr(0, esquema.size()) != esquema ||
            v.substr(v.size() - caminho.size()) != caminho)
          continue;
        if (v.substr(esquema.size(), v.size() - esquema.size() - caminho.size()).find_first_of("/ ") == npos)
          return true;
      }
      return false;
    });
  return declaracoes(s, [](std::string_view v) { return v == "FISS-LEX"; });
}

void ConferirContraOSimples(const std::string& texto) {
  if (NFSeRetorno::LimparRetorno(texto, TnfseProvedor::proWebISSv2) != LimpezaSimples(texto)) __builtin_trap();
  // Long enough for the reader's filter of closed names to take part.
  const std::string longo = texto + std::string(600, ' ');
  std::vector<std::string> nomes = Nomes(texto);
  // Adds names taken from closing tags, up to eight in all and 23 characters each, so that
  // elements closed but never opened are compared too.
  for (size_t p = texto.find("</"); p != npos && nomes.size() < 8; p = texto.find("</", p + 2)) {
    const size_t q = texto.find_first_of(">: \t\r\n", p + 2);
    if (q != npos && q > p + 2 && q - p < 26) nomes.push_back(texto.substr(p + 2, q - p - 2));
  }
  for (const std::string& nome : nomes) {
    TLeitor l;
    l.Arquivo = longo;
    if (l.rExtrai(1, nome) != GrupoSimples(longo, nome)) __builtin_trap();
    l.Grupo = l.Arquivo;
    // Each name is read without a stop tag and with the first name as one, which may be the very
    // same name, and also in lower case, since the field search ignores case where the group
    // search does not.
    for (const std::string& parada : {std::string(), nomes.front()})
      for (const std::string& n : {nome, tv::LowerAscii(nome)})
        if (l.rCampo(TDFeTipoCampo::tcEsp, n, parada).AsString() != ConteudoSimples(longo, n, parada))
          __builtin_trap();
  }
}

void ConferirLeitor(const std::string& texto) {
  ConferirContraOSimples(texto);
  TLeitor l;
  l.Arquivo = texto;
  for (const std::string& nome : Nomes(texto)) {
    for (int item = 1; item <= 8; ++item) {
      TLeitor novo;
      novo.Arquivo = texto;
      // The reader l keeps its state from item to item and name to name, while novo starts from
      // nothing each time. A difference means that the remembered position changed the answer.
      // Going up to item 8 also covers asking past the end of the list.
      if (l.rExtrai(1, nome, "", item) != novo.rExtrai(1, nome, "", item)) __builtin_trap();
    }
    const std::string agulha = "<" + nome;
    if (tv::BuscarTexto(texto, agulha, 1) != std::string_view(texto).find(agulha, 1)) __builtin_trap();
    const std::string maior = tv::UpperAscii(agulha);
    // The needle is handed over already in upper case; the plain form raises the text as well and
    // must find the same position.
    if (tv::BuscarTextoSemCaixa(texto, maior) != tv::UpperAscii(texto).find(maior)) __builtin_trap();
    // Turning arbitrary content into a number or a date may raise, which is allowed; the values
    // themselves are not compared.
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
  // Runs outside SemFalha, so an exception from the group search counts as a failure here.
  ConferirLeitor(texto);

  // A reader used again reads the next text too.
  TNFSe nfse;
  TNFSeR leitor(&nfse);
  for (const TnfseProvedor provedor : UmPorLayout()) {
    SemFalha([&] {
      TNFSe nova;
      // The reader outlives each nova, so its pointer has to be set anew before every LerXml.
      leitor.NFSe = &nova;
      leitor.Provedor = provedor;
      leitor.Leitor.Arquivo = texto;
      leitor.LerXml();
    });
  }

  // The answer readers with one provider picked by the input.
  uint32_t h = 2166136261u;
  // Hashing the bytes makes the pick depend on the input alone, so a saved input meets the same
  // provider when it is run again.
  for (const unsigned char c : texto) h = (h ^ c) * 16777619u;
  // Keeps the value between 1 and kProvedores - 1: with four providers, a hash of 7 gives 1 + 7 %
  // 3 = 2.
  const auto provedor = static_cast<TnfseProvedor>(1 + h % (kProvedores - 1));
  LerResposta<TRetornoNFSe>(provedor, texto);
  LerResposta<TretEnvLote>(provedor, texto);
  LerResposta<TretSitLote>(provedor, texto);
  LerResposta<TretCancNFSe>(provedor, texto);
  LerResposta<TretSubsNFSe>(provedor, texto);
  LerResposta<TretAbrirSessao>(provedor, texto);
  return 0;
}
