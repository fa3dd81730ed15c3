/*
 * Cleans a provider's answer and turns its messages, keys, dates and batch data into the readers'
 * common types. PrepararLeitor comes first: it empties the levels, cleans the text and makes all
 * of it the current group. The other functions then cut groups by level and read fields from the
 * group cut last, so a function that cuts leaves a different current group to its caller. Message
 * lists are filled through a callback that appends an item and returns it, which lets one function
 * serve several kinds of answer.
 */
#include "nfse_readers/nfse_ret_comum.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "helpers/date_time.h"
#include "helpers/format_settings.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfser_comum.h"

namespace NFSeRetorno {

using NFSeLeitura::Texto;

// For a provider in the trait's set, `retirarXmlLang` has no effect, since both steps inside the
// condition are skipped.
void LimparRetornoDe(std::string& texto, TnfseProvedor provedor, bool retirarXmlLang) {
  if (!Traco::LerRetornoSoSemNameSpaces.Contem(provedor)) {
    NFSeConversao::RetirarPrefixosNameSpaceDe(texto, provedor);
    if (retirarXmlLang) NFSeConversao::RetirarXmlLangDe(texto);
  }
  NFSeConversao::RetirarNameSpacesRetornoDe(texto);
}

std::string LimparRetorno(std::string_view texto, TnfseProvedor provedor, bool retirarXmlLang) {
  std::string s(texto);
  LimparRetornoDe(s, provedor, retirarXmlLang);
  return s;
}

void PrepararLeitor(TLeitor& l, TnfseProvedor provedor, bool retirarXmlLang) {
  // Nothing that an earlier answer left in the levels is read into this one;
  // cleared first, they no longer hold the text given, which is then cleaned
  // where it is when the reader alone holds it.
  l.LimparNiveis();
  std::string texto = l.Arquivo.Tomar();
  LimparRetornoDe(texto, provedor, retirarXmlLang);
  l.Arquivo = std::move(texto);
  // Without this, fields read before the first cut would not be searched in the cleaned text.
  l.Grupo = l.Arquivo;
}

std::string ViaAnsi(std::string_view texto) { return tv::FromAnsi(tv::ToAnsi(texto)); }

// For example, "Error:0042 Nota inexistente" is cut at its first blank and gives "0042"; digits
// further on in the text do not get into the code.
std::string CodigoDoMotInfisc(const std::string& mot) {
  if (mot.find("Error") == std::string::npos) return {};
  const size_t branco = mot.find(' ');
  if (branco == std::string::npos) return {};
  return ZAVaUtil::SomenteDigitos(std::string_view(mot).substr(0, branco + 1));
}

// For "0012 - Nota" the code is "0012" and the text "Nota": characters 5 to 7, the separator, are
// dropped without being checked. Positions are counted in UTF-8 characters, not bytes, so an
// accented letter does not shift the split.
bool DividirMensagemEL(const std::string& mensagem, std::string& codigo, std::string& texto) {
  codigo = std::string(tv::Utf8Left(mensagem, 4));
  texto = mensagem.substr(tv::Utf8Offset(mensagem, 7));
  return !tv::Trim(texto).empty();
}

// Each pass cuts item k again from the group one level up. `ler` may therefore cut at `nivel` or
// deeper, but must not cut a level above it, or the next item would be searched in another group.
void ParaCada(TLeitor& l, int nivel, std::string_view tag, const std::function<void()>& ler) {
  for (int k = 1; !l.rExtrai(nivel, tag, {}, k).empty(); ++k) ler();
}

bool ParaCadaGrupo(TLeitor& l, int nivel, std::initializer_list<std::string_view> nomes,
                   const std::function<void()>& ler) {
  // Where each group starts in the text they share: the order they are read in.
  std::vector<std::pair<const char*, std::string_view>> achados;
  for (std::string_view nome : nomes) {
    const TLeitorTexto g = l.rExtrai(nivel, nome);
    if (g.empty()) continue;
    bool repetido = false;
    // Groups that start at the same address are the same group, as when a name is given twice; it
    // is kept once so that `ler` does not read it twice.
    for (const auto& a : achados) repetido = repetido || a.first == g.data();
    if (!repetido) achados.emplace_back(g.data(), nome);
  }
  // std::less orders pointers reliably, which the bare < does not promise in general. Address
  // order is text order here because the groups lie in one text.
  std::stable_sort(achados.begin(), achados.end(), [](const auto& a, const auto& b) {
    return std::less<const char*>()(a.first, b.first);
  });
  for (const auto& a : achados) {
    // The search above left the last name's group current, so each one is cut again before it is
    // read.
    l.rExtrai(nivel, a.second);
    ler();
  }
  return !achados.empty();
}

namespace {
bool Branco(const std::string& s) { return tv::Trim(s).empty(); }
}  // namespace

bool MensagemVazia(const TMsgRetornoItem& m) {
  return Branco(m.Codigo) && Branco(m.Mensagem) && Branco(m.Correcao);
}

bool MensagemVazia(const TMsgRetornoComChaves& m) {
  const TChaveNFeRPS& k = m.ChaveNFeRPS;
  // The cast picks the overload for the base type; without it this function would call itself
  // without end. Of the RPS identification just the number counts, so a message with nothing but a
  // series or type is still empty.
  return MensagemVazia(static_cast<const TMsgRetornoItem&>(m)) && Branco(m.IdentificacaoRps.Numero) &&
         Branco(k.Numero) && Branco(k.NumeroRPS) && Branco(k.CodigoVerificacao) && Branco(k.InscricaoPrestador) &&
         Branco(k.SerieRPS) && Branco(k.Link);
}

bool MensagemVazia(const TMsgRetornoSitCollectionItem& m) {
  return MensagemVazia(static_cast<const TMsgRetornoComChaves&>(m)) && Branco(m.chvAcessoNFSe) && Branco(m.sit);
}

// A loop of its own instead of ParaCada, which cannot stop early: the first message with a blank
// text ends the list, and later ones are not read. The item is created after that test, so no
// empty one is appended.
void LerMensagensEL(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova) {
  for (int k = 1; !l.rExtrai(1, "mensagens", {}, k).empty(); ++k) {
    std::string codigo, texto;
    if (!DividirMensagemEL(ViaAnsi(Texto(l, "mensagens")), codigo, texto)) break;
    TMsgRetornoItem* m = nova();
    m->Codigo = codigo;
    m->Mensagem = texto;
  }
}

void LerFaultsSimples(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova) {
  ParaCada(l, 1, "Fault", [&] { LerTextos(l, *nova(), "faultcode", "faultstring"); });
}

void LerIdentificacaoRps(TLeitor& l, TMsgRetornoIdentificacaoRps& id) {
  id.Numero = Texto(l, "Numero");
  id.Serie = Texto(l, "Serie");
  bool ok = false;
  id.Tipo = NFSeConversao::CodigoParaTipoRPS(ok, Texto(l, "Tipo"));
}

void LerChavesSP(TLeitor& l, int nivel, TChaveNFeRPS& chave, std::string_view campoNumero,
                 std::string_view senaoNumero) {
  if (!l.rExtrai(nivel + 1, "ChaveNFe").empty()) {
    chave.InscricaoPrestador = Texto(l, "InscricaoPrestador");
    chave.Numero = Texto(l, campoNumero);
    if (chave.Numero.empty() && !senaoNumero.empty()) chave.Numero = Texto(l, senaoNumero);
    chave.CodigoVerificacao = Texto(l, "CodigoVerificacao");
  }
  // Cut from the same element as "ChaveNFe", which it replaces at that level. When both groups
  // exist, InscricaoPrestador ends up with the value from this one.
  if (!l.rExtrai(nivel + 1, "ChaveRPS").empty()) {
    chave.InscricaoPrestador = Texto(l, "InscricaoPrestador");
    chave.SerieRPS = Texto(l, "SerieRPS");
    chave.NumeroRPS = Texto(l, "NumeroRPS");
  }
}

void LerAlertasErrosSP(TLeitor& l, const std::function<TMsgRetornoComChaves*()>& nova,
                       std::string_view correcao) {
  // The texts are read before the keys, because LerChavesSP makes a key group current. The items
  // stand at level 2, so their keys are cut at level 3 and the loop over the items is not
  // disturbed.
  auto mensagem = [&] {
    TMsgRetornoComChaves* m = nova();
    LerTextos(l, *m, "Codigo", "Descricao", correcao);
    LerChavesSP(l, 2, m->ChaveNFeRPS, "Numero");
  };
  ParaCada(l, 2, "Alerta", mensagem);
  ParaCada(l, 2, "Erro", mensagem);
}

void LerMessagesCONAM(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova) {
  if (l.rExtrai(2, "Messages").empty()) return;
  ParaCada(l, 3, "Message", [&] { LerTextos(l, *nova(), "Id", "Description"); });
}

void LerRecusaInfisc(TLeitor& l, TMsgRetornoItem& msg) {
  const std::string mot = Texto(l, "mot");
  msg.Codigo = CodigoDoMotInfisc(mot);
  msg.Mensagem = mot + " CNPJ " + Texto(l, "CNPJ") + " DATA " + Texto(l, "dhRecbto");
}

// One known sentence is replaced by a text that the user can understand; any other answer is
// returned unchanged.
std::string TextoIPMSemRetorno(const std::string& resposta) {
  return resposta.find("Nao foi encontrado na tb.dcarq.unico a cidade(codmun) do Usuario:") !=
                 std::string::npos
             ? "Usuário e/ou senha informados são inválidos"
             : resposta;
}

TDateTime DataHoraIPM(TLeitor& l) {
  const auto& fs = tv::ProcessFormatSettings();
  TDateTime data = 0, hora = 0;
  // Each part falls back on its own, whatever a failed parse left in the variable: a good date
  // with an unreadable time gives midnight of that day. The sum works because a TDateTime holds
  // days in its whole part and the time in its fraction, so noon adds 0.5.
  if (!tv::TryStrToDate(tv::Trim(Texto(l, "data_nfse")), data, fs)) data = 0;
  if (!tv::TryStrToTime(tv::Trim(Texto(l, "hora_nfse")), hora, fs)) hora = 0;
  return data + hora;
}

void LerInformacoesLote(TLeitor& l, TInformacoesLote& info, std::string_view campoQtd) {
  info.NumeroLote = Texto(l, "NumeroLote");
  info.InscricaoPrestador = Texto(l, "InscricaoPrestador");
  info.CPFCNPJRemetente = Texto(l, "CNPJ");
  // The sender is one or the other: the CPF is looked for when the CNPJ is empty.
  if (info.CPFCNPJRemetente.empty()) info.CPFCNPJRemetente = Texto(l, "CPF");
  info.DataEnvioLote = NFSeLeitura::DataHora(l, "DataEnvioLote");
  info.QtdNotasProcessadas = NFSeLeitura::Inteiro(l, campoQtd);
  info.TempoProcessamento = NFSeLeitura::Inteiro(l, "TempoProcessamento");
  info.ValorTotalServico = NFSeLeitura::Dinheiro(l, "ValorTotalServicos");
}

void LerMensagemRetornoEquiplano(TLeitor& l, const std::function<TMsgRetornoItem*()>& nova) {
  if (l.rExtrai(1, "mensagemRetorno").empty()) return;
  // A missing list ends just this call, so an answer without "listaErros" still has its alerts
  // read.
  auto lista = [&](std::string_view grupo, std::string_view item) {
    if (l.rExtrai(2, grupo).empty()) return;
    ParaCada(l, 3, item, [&] { LerTextos(l, *nova(), "cdMensagem", "dsMensagem", "dsCorrecao"); });
  };
  lista("listaErros", "erro");
  // The alerts are searched in "mensagemRetorno" again, not in the errors' list.
  if (l.rExtrai(1, "mensagemRetorno").empty()) return;
  lista("listaAlertas", "alerta");
}

namespace {

// "\r\n" counts as one break, and "\r" or "\n" alone as one each. "a\r\n\r\nb" gives "a", "" and
// "b", while a break at the very end adds no empty line.
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::string atual;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      linhas.push_back(atual);
      atual.clear();
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      atual += c;
    }
  }
  if (!atual.empty()) linhas.push_back(atual);
  return linhas;
}

std::string Trocar(const std::string& s, std::string_view de, std::string_view para) {
  return ZAVaUtil::SubstituirTodas(s, de, para);
}

}  // namespace

// Works on raw text instead of cutting groups. Each "<messages" is put on its own line, stripped
// of tag and quotes, then broken again before "message", which leaves one part for the code and
// one for the message.
void LerMensagensGiap(const std::string& grupo, const std::function<TMsgRetornoItem*()>& nova) {
  // The closing tag is removed because it would otherwise stay attached to the last message's
  // value.
  const std::string texto = Trocar(Trocar(grupo, "<messages", "\r\n<messages"), "</notaFiscal>", "");
  for (const std::string& linha : Linhas(texto)) {
    // Skips what stands before the first element, such as the note's other fields.
    if (linha.find("messages") == std::string::npos) continue;
    std::string s = Trocar(Trocar(linha, "<messages ", ""), "/>", "");
    s = Trocar(Trocar(s, "message", "\r\nmessage"), "\"", "");
    std::string codigo, valor;
    int partes = 0;
    for (const std::string& parte : Linhas(s)) {
      if (parte.empty()) continue;
      ++partes;
      const size_t igual = parte.find('=');
      const std::string nome = parte.substr(0, igual);
      const std::string v = igual == std::string::npos ? std::string() : parte.substr(igual + 1);
      if (nome == "code") codigo = v;
      if (nome == "message") valor = v;
    }
    // An element that does not yield both parts adds no message; the test comes before `nova` so
    // that no empty item is appended.
    if (partes < 2) continue;
    TMsgRetornoItem* m = nova();
    m->Codigo = codigo;
    // The last colon divides the value: "a:b:c" gives the message "a:b" and the correction "c".
    // Without a colon the whole value goes to Correcao and Mensagem stays empty.
    const size_t dois = valor.rfind(':');
    if (dois == std::string::npos) {
      m->Correcao = valor;
    } else {
      m->Mensagem = valor.substr(0, dois);
      m->Correcao = valor.substr(dois + 1);
    }
  }
}

}  // namespace NFSeRetorno
