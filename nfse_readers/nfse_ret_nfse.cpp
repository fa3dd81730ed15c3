/*
 * Reads an answer that carries NFS-e into ListaNFSe. LerXml runs three stages over one shared
 * Leitor: the list of notes, the messages and the providers' own blocks. LerLista finds the list
 * group, takes batch, protocol and situation from it, and gives each note's group to a separate
 * TNFSeR; what that reads is moved into a new list item and completed with the list's data and the
 * note's XML. Searches move Leitor's group, so the stages set it back before they read.
 * FalhaLeitura keeps the first failure text.
 */
#include "nfse_readers/nfse_ret_nfse.h"

#include "helpers/date_time.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util_xml.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfse_readers/nfse_ret_nfse_grupos.h"
#include "nfse_readers/nfse_ret_nfse_transferir.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/nfser_comum.h"

using NFSeLeitura::Texto;
using NFSeRetorno::ParaCada;

namespace {

constexpr std::string_view kSemProtocoloNFSeBrasil =
    "NAO FOI GERADO NUMERO DE PROTOCOLO PARA ESSA TRANSACAO.";

// The text after the first `marca` up to the next '<' (from `de`).
std::string AteMenor(std::string_view texto, size_t de) {
  // substr throws when the start lies past the end, and callers may pass a fixed offset into a
  // short text; they get an empty string instead.
  if (de > texto.size()) return {};
  const size_t fim = texto.find('<', de);
  return std::string(texto.substr(de, fim == std::string::npos ? std::string::npos : fim - de));
}
// Whether `texto` holds a start tag of `nome` ("<Nota>", "<Nota ...>").
bool TemElemento(std::string_view texto, std::string_view nome) {
  const std::string inicio = "<" + std::string(nome);
  for (size_t p = texto.find(inicio); p != std::string::npos; p = texto.find(inicio, p + 1)) {
    const size_t d = p + inicio.size();
    // The character after the name decides: searching for "Nota" must skip "<Notas>" and
    // "<NotaFiscal>". The length test covers a text that ends right after the name.
    if (d < texto.size() && (texto[d] == '>' || texto[d] == '/' || texto[d] == ' ' || texto[d] == '\t' ||
                             texto[d] == '\r' || texto[d] == '\n'))
      return true;
  }
  return false;
}

// With the marker "<Numero>", the text "<Numero>12</Numero>" gives "12". A missing marker and an
// empty field both give an empty string.
std::string AposMarca(std::string_view texto, std::string_view marca) {
  const size_t p = texto.find(marca);
  return p == std::string::npos ? std::string() : AteMenor(texto, p + marca.size());
}

}  // namespace

bool TRetornoNFSe::LerXml() {
  const NFSeRetorno::TSemMensagensVazias semVazias(ListaNFSe.MsgRetorno);
  bool resultado = true;
  try {
    NFSeRetorno::PrepararLeitor(Leitor, Provedor);
    const std::string versao = NFSeConversao::VersaoXMLDoRetorno(Leitor.Arquivo);
    Leitor.Grupo = Leitor.Arquivo;
    LerLista(versao, resultado);
    // LerLista leaves Leitor on some inner group; the messages are searched from the whole answer
    // again.
    Leitor.Grupo = Leitor.Arquivo;
    LerMensagens();
    LerBlocosDosProvedores(resultado);
  } catch (const std::exception& e) {
    // A failure already recorded for a single note is not overwritten. Notes added to the list
    // before the exception stay there.
    if (FalhaLeitura.empty()) FalhaLeitura = e.what();
    return false;
  }
  return resultado;
}

// Expects the list group selected at level 1 and returns the level at which the notes are
// searched. Later tests override earlier ones: "ListaNfse" gives 3, but an "NFe" found after it
// brings the level back to 2.
int TRetornoNFSe::NivelDaLista(TCabecalho& c) {
  int nivel = 2;
  if (!Leitor.rExtrai(2, "ListaNfse").empty() || !Leitor.rExtrai(2, "notas").empty() ||
      !Leitor.rExtrai(2, "RetSubstituicao").empty())
    nivel = 3;
  if (!Leitor.rExtrai(2, "RetornoConsultaCancelamento").empty()) {
    nivel = 3;
    c.DataHora = tv::Date();
  }
  if (!Leitor.rExtrai(2, "NFe").empty()) {
    nivel = 2;
    // The search just made left Leitor on the "NFe" group, so the date is that note's, and it
    // replaces the one from the header.
    c.DataHora = NFSeLeitura::DataHora(Leitor, "DataEmissaoNFe");
  }
  // The level-1 tests come last because such a search can replace the group in which the level-2
  // ones look.
  if (Traco::LerListaEmNFSe.Contem(Provedor) && !Leitor.rExtrai(1, "NFSe").empty()) nivel = 1;
  const TLeitorTexto nfe = Leitor.rExtrai(1, "NFE");
  if (!nfe.empty() && nfe.find("NotaFiscalRelatorioDTO") != std::string::npos) nivel = 1;
  return nivel;
}

void TRetornoNFSe::LerLista(const std::string& versao, bool& resultado) {
  bool achou = false;
  // Stopping at the first match leaves Leitor on that group, from which the header fields below
  // are read. Without a match the method ends with `resultado` unchanged.
  for (const auto& g : NFSeRetorno::GruposDeLista()) {
    if (g.ValePara(Provedor) && !Leitor.rExtrai(1, g.Tag).empty()) {
      achou = true;
      break;
    }
  }
  if (!achou) return;

  TCabecalho c;
  if (const std::string n = Texto(Leitor, "NumeroLote"); !n.empty()) c.NumeroLote = n;
  c.DataHora = NFSeLeitura::DataHora(Leitor, "DataRecebimento");
  // Zero means that no date was read, so the sending time stands in for the time of receipt.
  if (c.DataHora == 0) c.DataHora = NFSeLeitura::DataHora(Leitor, "DataEnvioLote");
  std::string protocolo = Texto(Leitor, "Protocolo");
  if (Traco::LerProtocoloNaoInformado.Contem(Provedor) && tv::UpperLatin(protocolo) == kSemProtocoloNFSeBrasil) protocolo.clear();
  if (!protocolo.empty()) c.Protocolo = protocolo;
  Protocolo = c.Protocolo;
  // For these providers "Status" is stored even when empty; for the others an empty "Situacao"
  // leaves the default.
  if (Traco::LerSituacaoDoStatus.Contem(Provedor)) {
    c.Situacao = Texto(Leitor, "Status");
  } else if (const std::string s = Texto(Leitor, "Situacao"); !s.empty()) {
    c.Situacao = s;
  }
  Situacao = c.Situacao;

  // Called after the header is read, since it moves Leitor and may replace c.DataHora.
  const int nivel = NivelDaLista(c);
  // A group that holds the notes (a query answer's "NotasConsultadas") is a
  // list, not a note: its notes, one level deeper, are the NFS-e groups.
  std::string_view notas;
  // Decided once before the loop, so all notes of an answer are searched in the same way, wrapped
  // or not.
  for (const auto& g : NFSeRetorno::GruposDeNFSe()) {
    if (g.Notas.empty() || !g.ValePara(Provedor)) continue;
    const TLeitorTexto lista = Leitor.rExtrai(nivel, g.Tag);
    if (!lista.empty() && TemElemento(lista, g.Notas)) {
      notas = g.Notas;
      break;
    }
  }
  std::string numeroLote = c.NumeroLote;
  // `i` counts from 0 and the searches from 1, hence i + 1. The loop ends at the first index for
  // which no group is found.
  for (int i = 0;; ++i) {
    bool temGrupo = false;
    if (!notas.empty()) {
      temGrupo = !Leitor.rExtrai(nivel + 1, notas, {}, i + 1).empty();
    } else {
      // The table's order is the priority: for each index the first tag that has such an
      // occurrence wins. Tags marked Extra lie one level deeper.
      for (const auto& g : NFSeRetorno::GruposDeNFSe()) {
        if (g.ValePara(Provedor) && !Leitor.rExtrai(g.Extra ? nivel + 1 : nivel, g.Tag, {}, i + 1).empty()) {
          temGrupo = true;
          break;
        }
      }
    }
    if (!temGrupo) break;
    // The NFS-e's place in the answer, which its reader scans where it is.
    const TLeitorTexto grupo = Leitor.Grupo;

    TNFSe nfse;
    {
      // The NFS-e's reader goes before its XML is made.
      TNFSeR leitor(&nfse);
      leitor.VersaoXML = versao;
      leitor.Provedor = Provedor;
      leitor.TabServicosExt = TabServicosExt;
      leitor.PathIniCidades = PathIniCidades;
      leitor.Leitor.Arquivo = grupo;
      leitor.Leitor.HerdarNomesFechados(Leitor, grupo);
      // One NFS-e that cannot be read is left out; the others and the
      // answer's messages are still read.
      try {
        // Goes before the full reading, so that a value found there replaces the one filled in
        // here.
        PreencherAntes(grupo, nfse);
        resultado = leitor.LerXml();
      } catch (const std::exception& e) {
        resultado = false;
        if (FalhaLeitura.empty()) FalhaLeitura = e.what();
      }
    }
    // Skips a note whose reader returned false as well as one that threw. The flag is set again by
    // the next note, so after the loop it reflects the last note read.
    if (!resultado) continue;

    TLerListaNFSeCollectionItem* item = ListaNFSe.CompNFSe.New();
    if (Traco::LerLotePorNFSe.Contem(Provedor)) {
      Leitor.Grupo = grupo;
      // Replaces the list's batch number for this note, and the last value read also serves the
      // step after the loop.
      numeroLote = Texto(Leitor, "NumeroLote");
    }
    // A note that names its own batch is of that batch: one answer may list
    // the notes of several batches.
    std::string lote = !nfse.NumeroLote.empty() || numeroLote == "0" ? nfse.NumeroLote : numeroLote;
    // The item holds whatever the NFS-e's reader read; its long texts are
    // moved, not copied. The list adds its own batch, protocol and situation.
    NFSeRetorno::TransferirNFSe(nfse, item->NFSe);
    item->NFSe.XML = tv::ToAnsiInPlace(XmlDaNFSe(grupo));
    // The note's own batch comes first. If it has none, a list batch "12" is used, but a list
    // batch "0" leaves it empty.
    item->NFSe.NumeroLote = std::move(lote);
    item->NFSe.Protocolo = c.Protocolo;
    item->NFSe.Situacao = c.Situacao;
  }

  if (Traco::LerLoteNaPrimeiraNFSe.Contem(Provedor)) {
    TNFSe& n = PrimeiroItem()->NFSe;
    n.NumeroLote = numeroLote;
    n.dhRecebimento = c.DataHora;
    n.Protocolo = c.Protocolo;
    // A "0" as batch or protocol makes the whole reading fail, even if the notes were read.
    if (numeroLote == "0" || c.Protocolo == "0") resultado = false;
  }
  if (Traco::LerRetornoConsultaLote.Contem(Provedor) && !Leitor.rExtrai(1, "RetornoConsultaLote").empty()) {
    // Here the batch number becomes the answer's protocol, replacing the one taken from the
    // header.
    Protocolo = Texto(Leitor, "NumeroLote");
    TChaveNFeRPS& k = ListaNFSe.ChaveNFeRPS;
    k.Numero = Texto(Leitor, "NumeroRPS");
    k.InscricaoPrestador = Texto(Leitor, "InscricaoPrestador");
    k.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
    k.SerieRPS = Texto(Leitor, "SerieRPS");
    k.NumeroRPS = Texto(Leitor, "NumeroRPS");
    ListaNFSe.Sucesso = Texto(Leitor, "Sucesso");
    // Sucesso alone decides the result from here on, whatever the notes gave before.
    resultado = ListaNFSe.Sucesso == "true";
  }
  if (Traco::LerListasDeMensagens.Contem(Provedor))
    ParaCada(Leitor, 2, "ListaMensagemRetorno",
             [this] { NFSeRetorno::LerTextos(Leitor, *NovaMsg(), "Codigo", "Mensagem", "Correcao"); });
}

// Fills a few fields from the raw group for providers with their own list forms, and leaves Leitor
// on this note.
void TRetornoNFSe::PreencherAntes(const TLeitorTexto& grupo, TNFSe& nfse) {
  Leitor.Grupo = grupo;
  using F = Forma::TNFSeDaLista;
  switch (Forma::NFSeDaListaDe(Provedor)) {
    case F::Padrao: break;
    case F::ISSJoinville:
      nfse.CodigoVerificacao = Texto(Leitor, "codigo_verificacao");
      nfse.Numero = Texto(Leitor, "numero");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "data_emissao");
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = Texto(Leitor, "documento");
      // Only "0" means not cancelled; another value, or a missing field, gives snSim. The Infisc
      // form does the same with "N".
      nfse.Cancelada = Texto(Leitor, "cancelada") == "0" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
      break;
    case F::Infisc:
      nfse.CodigoVerificacao = Texto(Leitor, "cNFS-e");
      nfse.Numero = Texto(Leitor, "nNFS-e");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "dEmi");
      nfse.Cancelada = Texto(Leitor, "cancelada") == "N" ? TnfseSimNao::snNao : TnfseSimNao::snSim;
      break;
    case F::Salvador:
      nfse.Numero = Texto(Leitor, "Numero");
      nfse.CodigoVerificacao = Texto(Leitor, "CodigoVerificacao");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "DataEmissao");
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = Texto(Leitor, "Cnpj");
      break;
    case F::ISSNet: {
      nfse.Prestador.Cnpj = Texto(Leitor, "CNPJ");
      nfse.DataEmissao = NFSeLeitura::Data(Leitor, "DataEmissao");
      const std::string tomador = Texto(Leitor, "Tomador");
      // The tag has six characters, hence the + 6 below: "<CNPJ>123</CNPJ>" is found at 0 and read
      // from 6, giving "123".
      const size_t cnpj = tomador.find("<CNPJ>");
      // Without "<CNPJ>" the text from its sixth character, as the provider's
      // answers have always been read; the NFS-e reader overwrites it.
      nfse.Tomador.IdentificacaoTomador.CpfCnpj = AteMenor(tomador, cnpj == std::string::npos ? 5 : cnpj + 6);
      const std::string_view g = grupo;
      // The note's number is searched after the end of "Tomador" so that a "<Numero>" inside that
      // group is not taken for it. The closing tag is 10 characters long.
      const size_t fimTomador = g.find("</Tomador>");
      nfse.Numero = AposMarca(fimTomador == std::string::npos ? g : g.substr(fimTomador + 10), "<Numero>");
      const size_t autenticidade = grupo.find("CodigoAutenticidade");
      if (autenticidade != std::string::npos) {
        // Going on to the next '>' also passes over attributes in the start tag; the code is the
        // text from there to the next '<'.
        const size_t maior = grupo.find('>', autenticidade);
        if (maior != std::string::npos) nfse.CodigoVerificacao = AteMenor(grupo, maior + 1);
      }
      break;
    }
  }
}

// The first element of the table that yields text is the note's XML. The provider rules after it
// then replace it, so their order counts.
std::string TRetornoNFSe::XmlDaNFSe(std::string_view grupo) const {
  std::string xml;
  for (const auto& e : NFSeRetorno::ElementosDoXmlDaNFSe()) {
    xml = ZAVaUtil::ExtrairElementoXml(grupo, e.Tag, e.Extra, true);
    if (!xml.empty()) break;
  }
  if (Traco::LerXmlGrupoInteiro.Contem(Provedor)) xml = grupo;
  if (Traco::LerXmlGrupoSeVazio.Contem(Provedor) && xml.empty()) xml = grupo;
  // Overrides all the choices above, including the whole group; if neither element is found the
  // XML stays empty.
  if (Traco::LerXmlNotasFiscais.Contem(Provedor)) {
    xml = ZAVaUtil::ExtrairElementoXml(grupo, "notasFiscais", true, true);
    if (xml.empty()) xml = ZAVaUtil::ExtrairElementoXml(grupo, "nfeRpsNotaFiscal", true, true);
  }
  return xml;
}
