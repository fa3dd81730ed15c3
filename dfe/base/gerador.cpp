// The XML field writer. Decisions kept here so that every writer gets them:
// a negative number is zero-filled after its sign ("-05"); a number that
// cannot be written is written as 0 in the field's own format with the alert
// "Conteúdo inválido"; the decimal-places alert fires when rounding changes
// the value. No alert ever stops the writing.
#include "dfe/base/gerador.h"

#include <cmath>

#include "dfe/base/dfe_auxiliar.h"
#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "helpers/utf8.h"
#include "helpers/win1252.h"
#include "helpers/zava_util.h"
#include "helpers/zava_util_arquivos.h"

namespace {

// Also compared with the finished alert in wCampo, which adds no value in brackets to this
// message.
constexpr std::string_view kNenhumValor = "Nenhum valor informado";
constexpr std::string_view kInvalido = "Conteúdo inválido";
// Two bytes in UTF-8, so positions after it advance by kTrema.size(), not by one.
constexpr std::string_view kTrema = "\xC2\xA8";  // the TXT layout's field marker

// '0's put on the left up to `min` characters, after a leading '-'.
std::string PreencherZeros(std::string texto, int min) {
  // Length is counted in characters, as the layouts' limits are, not in bytes. "-5" with min 3 has
  // n = 2, so one zero goes in after the sign: "-05".
  const int n = static_cast<int>(tv::Utf8Length(texto));
  if (n >= min) return texto;
  if (!texto.empty() && texto[0] == '-') {
    return "-" + std::string(static_cast<size_t>(min - n), '0') + texto.substr(1);
  }
  return std::string(static_cast<size_t>(min - n), '0') + texto;
}

// Fixed layouts of dates and times: 'Y' the four-digit year, 'M' 'D' 'h' 'n'
// 's' two digits each; '/', ':', '-' and 'T' stand as they are, whatever the
// format settings.
std::string FormatarDataCampo(TDFeTipoCampo tipo, TDateTime valor) {
  std::string_view modelo;
  switch (tipo) {
    case TDFeTipoCampo::tcDat: modelo = "Y-M-D"; break;
    case TDFeTipoCampo::tcDatHor: modelo = "Y-M-DTh:n:s"; break;
    case TDFeTipoCampo::tcDatCFe: modelo = "YMD"; break;
    case TDFeTipoCampo::tcDatVcto: modelo = "D/M/Y"; break;
    case TDFeTipoCampo::tcHor: modelo = "h:n:s"; break;
    default: modelo = "hns"; break;  // tcHorCFe
  }
  const tv::TDateParts p = tv::DecodeDateTime(valor);
  std::string out;
  auto digitos = [&out](int v, int n) {
    // The divisor starts at the highest place and falls by tens, so leading zeros come out by
    // themselves: 7 with n = 2 gives "0", then "7".
    for (int d = n == 4 ? 1000 : 10; d > 0; d /= 10) out.push_back(static_cast<char>('0' + v / d % 10));
  };
  for (char c : modelo) {
    switch (c) {
      case 'Y': digitos(p.Year, 4); break;
      case 'M': digitos(p.Month, 2); break;
      case 'D': digitos(p.Day, 2); break;
      case 'h': digitos(p.Hour, 2); break;
      case 'n': digitos(p.Minute, 2); break;
      case 's': digitos(p.Second, 2); break;
      default: out.push_back(c); break;
    }
  }
  return out;
}

int CasasDecimais(TDFeTipoCampo tipo) {
  switch (tipo) {
    case TDFeTipoCampo::tcDe2: return 2;
    case TDFeTipoCampo::tcDe3: return 3;
    case TDFeTipoCampo::tcDe4: return 4;
    case TDFeTipoCampo::tcDe6: return 6;
    case TDFeTipoCampo::tcDe8: return 8;
    case TDFeTipoCampo::tcDe10: return 10;
    default: return -1;
  }
}

// True when rounding to `casas` decimals changes the value. A double is
// looked at in its 15-significant-digit decimal form, so that binary noise
// (0.1 + 0.2) does not count; a fixed-point value exactly.
bool PerdeCasas(const TDFeVariante& valor, double numero, int casas) {
  std::string t;
  if (const Currency* c = valor.SeCurrency()) {
    t = tv::FormatCurrency("0.####", *c);
  } else {
    t = tv::FormatFloat("0.##################", numero);
  }
  // The masks use optional digits, so trailing zeros are already gone: 1.50 is "1.5" and fits one
  // place, while "1.25" has 4 - 1 - 1 = 2 decimals and does not. Either separator is accepted
  // because it depends on the format settings.
  const size_t sep = t.find_first_of(".,");
  return sep != std::string::npos && t.size() - sep - 1 > static_cast<size_t>(casas);
}

// Lets wCampo write a missing number as 0 without the invalid-content alert, which is kept for
// text that cannot be read.
bool ValorEmBranco(const TDFeVariante& valor) {
  return valor.Vazio() || (valor.EhTexto() && tv::Trim(valor.AsString()).empty());
}

std::string Maiusculas(std::string_view s) { return tv::UpperLatin(s); }

void SubstituirPrimeira(std::string& s, std::string_view de, std::string_view para) {
  const size_t p = s.find(de);
  if (p != std::string::npos) s.replace(p, de.size(), para);
}

}  // namespace

// Appends one piece of XML. With indentation on, each piece gets its own line; otherwise the
// pieces follow one another without breaks.
void TGerador::Escrever(std::string_view tag) {
  if (Opcoes.IdentarXML) {
    const int n = Opcoes.TamanhoIdentacao * Opcoes.NivelIdentacao;
    // The level can drop to zero or below; the test keeps a negative count from becoming a huge
    // unsigned one.
    if (n > 0) ArquivoFormatoXML.append(static_cast<size_t>(n), ' ');
    ArquivoFormatoXML += tag;
    ArquivoFormatoXML += "\r\n";
  } else {
    ArquivoFormatoXML += tag;
  }
}

// Writes a start tag, or an end tag when TAG begins with '/', and keeps the TXT level, the path
// shown in alerts and the indentation in step. The prefix goes after the slash: with "ns:", "/ide"
// becomes "/ns:ide".
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  const bool fecha = !TAG.empty() && TAG[0] == '/';
  const std::string texto =
      fecha ? "/" + Prefixo + std::string(TAG.substr(1)) : Prefixo + std::string(TAG);
  // Must come before gtCampo below, which fills only lines of the level set here.
  gtNivel(ID);
  // A start tag may carry attributes inside TAG. The first one's name and value are also offered
  // to the TXT line as a field.
  if (texto.find("=\"") != std::string::npos || texto.find("= \"") != std::string::npos) {
    const std::string nome = ZAVaUtil::TextoEntreMarcadores(texto, " ", "=", false);
    const std::string valor = ZAVaUtil::TextoEntreMarcadores(texto, "\"", "\"", false);
    gtCampo(nome, valor);
  }
  if (!DFeAuxiliar::TagNaLista(texto, IgnorarTagNivel)) {
    if (!fecha) {
      TagNivel += "<" + texto + ">";
    } else if (texto.compare(1, 3, "det") == 0) {
      // Closing such a group cuts the path from its first "<det" to the end, including entries
      // still open below it: "<infNFe><det nItem="1"><prod>" becomes "<infNFe>". Without a "<det"
      // the whole path is cleared.
      const size_t p = TagNivel.find("<det");
      TagNivel.erase(p == std::string::npos ? 0 : p);
    } else {
      // The group's entry, written with its attributes when it had any.
      const std::string nome = "<" + texto.substr(1);
      // The character after the name must end it, or closing "ide" could remove "<ident>". The
      // first whole match is removed up to its '>', attributes included.
      for (size_t p = TagNivel.find(nome); p != std::string::npos; p = TagNivel.find(nome, p + 1)) {
        const size_t q = p + nome.size();
        if (q < TagNivel.size() && (TagNivel[q] == '>' || TagNivel[q] == ' ')) {
          const size_t fim = TagNivel.find('>', q);
          TagNivel.erase(p, fim == std::string::npos ? std::string::npos : fim + 1 - p);
          break;
        }
      }
    }
  }
  // The level falls before an end tag is written and rises after a start tag, so that both stand
  // in the same column with the content one step further in.
  if (fecha && Identar) --Opcoes.NivelIdentacao;
  // A listed start tag steps out one level, and the increment below brings the level back: at
  // level 2 it is written at 1 and its content at 2.
  if (DFeAuxiliar::TagNaLista(texto, IgnorarTagIdentacao)) --Opcoes.NivelIdentacao;
  Escrever("<" + texto + ">");
  if (!fecha && Identar) ++Opcoes.NivelIdentacao;
}

// Writes one field in three stages: the switch turns the value into conteudo and decides whether
// it counts as empty, the lengths are checked, then the TXT and XML forms are written. With
// ocorrencias 1 an empty field still gets its element; with 0 it is left out.
void TGerador::wCampo(TDFeTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min,
                      int16_t max, int16_t ocorrencias, const TDFeVariante& valor,
                      std::string_view Descricao, bool ParseTextoXML, std::string_view Atributo) {
  // A negative count switches the field off altogether, alerts included.
  if (ocorrencias < 0) return;
  const std::string id(tv::Trim(ID));
  const std::string atributo(tv::Trim(Atributo));
  const std::string nome = Prefixo + std::string(tv::Trim(TAG));
  int minimo = min, maximo = max;
  std::string conteudo;
  bool vazio = false;

  switch (Tipo) {
    case TDFeTipoCampo::tcStr:
      conteudo = tv::Trim(valor.AsString());
      vazio = conteudo.empty();
      break;
    case TDFeTipoCampo::tcStrOrig:
      conteudo = valor.AsString();
      vazio = conteudo.empty();
      break;
    case TDFeTipoCampo::tcNumStr:
      conteudo = tv::Trim(valor.AsString());
      // Emptiness is taken before the zero fill; afterwards a blank value would look like real
      // zeros.
      vazio = conteudo.empty();
      conteudo = PreencherZeros(std::move(conteudo), minimo);
      break;
    case TDFeTipoCampo::tcEsp:
      conteudo = tv::Trim(valor.AsString());
      vazio = valor.AsString().empty();
      if (!ZAVaUtil::TextoNumerico(conteudo)) wAlerta(id, nome, Descricao, kInvalido);
      break;
    case TDFeTipoCampo::tcInt: {
      int64_t numero = 0;
      // The whole 64-bit range: some layouts number RPS with 15 digits.
      if (!ValorEmBranco(valor) && !valor.TentarInteiro(numero)) {
        numero = 0;
        wAlerta(id, nome, Descricao, kInvalido);
      }
      conteudo = PreencherZeros(tv::IntToStr(numero), minimo);
      // Zero counts as empty only in an optional field. A required 0 with min 3 is written as
      // "000".
      vazio = numero == 0 && ocorrencias == 0;
      break;
    }
    case TDFeTipoCampo::tcDat:
    case TDFeTipoCampo::tcDatCFe:
    case TDFeTipoCampo::tcDatVcto:
    case TDFeTipoCampo::tcDatHor: {
      const TDateTime d = valor.AsDateTime();
      // Only the day part decides, so a value holding just a time, such as 0.5, is an empty date.
      vazio = std::trunc(d) == 0;
      conteudo = FormatarDataCampo(Tipo, d);
      break;
    }
    case TDFeTipoCampo::tcHor:
    case TDFeTipoCampo::tcHorCFe: {
      const TDateTime d = valor.AsDateTime();
      // Dropping the day part leaves the time alone. Midnight to the second counts as no value.
      const tv::TDateParts p = tv::DecodeDateTime(d - std::trunc(d));
      vazio = p.Hour == 0 && p.Minute == 0 && p.Second == 0;
      conteudo = FormatarDataCampo(Tipo, d);
      break;
    }
    case TDFeTipoCampo::tcDatHorCFe:
      break;
    case TDFeTipoCampo::tcBoolStr:
      // vazio stays false, so an optional field still writes "false".
      conteudo = valor.AsBoolean() ? "true" : "false";
      break;
    default: {  // decimals
      const int casas = CasasDecimais(Tipo);
      // The caller's limits count digits only; one more character makes room for the decimal
      // separator. A maximum of 15 therefore allows 16 characters.
      if (!Opcoes.SuprimirDecimais) {
        ++minimo;
        ++maximo;
      }
      const std::string mascara = ZAVaUtil::MascaraDecimal(static_cast<int16_t>(casas), false);
      double numero = 0;
      const Currency* fixo = valor.SeCurrency();
      if (!fixo && !ValorEmBranco(valor) && !valor.TentarDecimal(numero)) {
        numero = 0;
        wAlerta(id, nome, Descricao, kInvalido);
      } else if (fixo) {
        numero = fixo->ToDouble();
      }
      // A fixed-point value is formatted from its own exact digits; its double copy serves only
      // the tests for zero and for whole numbers.
      conteudo = fixo ? ZAVaUtil::FormatarValorDecimal(*fixo, mascara, Opcoes.DecimalChar)
                      : ZAVaUtil::FormatarValorDecimal(numero, mascara, Opcoes.DecimalChar);
      // conteudo is already rounded to the field's places; the alert merely reports that digits
      // were lost.
      if (PerdeCasas(valor, numero, casas))
        wAlerta(id, nome, Descricao,
                "Numero máximo de casas decimais permitidas " + std::to_string(casas));
      // Only whole numbers lose their decimals: 12.00 becomes "12", while 12.5 in a two-place
      // field keeps both places. This comes before the zero fill so that the shortened text is
      // filled to the minimum.
      if (Opcoes.SuprimirDecimais && numero == std::trunc(numero))
        conteudo = tv::IntToStr(static_cast<int64_t>(std::llround(numero)));
      conteudo = PreencherZeros(std::move(conteudo), minimo);
      vazio = numero == 0 && ocorrencias == 0;
      break;
    }
  }

  std::string alerta;
  // Measured before escaping, so an '&' counts as one character although the XML holds "&amp;".
  const int tamanho = static_cast<int>(tv::Utf8Length(conteudo));
  if (ocorrencias == 1 && vazio && minimo > 0) alerta = kNenhumValor;
  if (alerta.empty() && !conteudo.empty() && tamanho < minimo)
    alerta = "Tamanho menor que o mínimo permitido";
  // Tested last and without looking at the earlier result, so an excess length replaces any
  // message set above.
  if (tamanho > maximo) alerta = "Tamanho maior que o máximo permitido";
  if (!alerta.empty() && alerta != kNenhumValor && !vazio)
    alerta += " [" + valor.AsString() + "]";
  // Called even when there is nothing to report; wAlerta drops a blank message.
  wAlerta(id, nome, Descricao, alerta);

  // Validation ends here: alerts are collected, but neither output text changes.
  if (Opcoes.SomenteValidar) return;
  // The TXT form takes the unescaped text. An empty field passes an empty text, because conteudo
  // may still hold zeros or the formatted date of day 0.
  gtCampo(nome, vazio ? std::string_view() : std::string_view(conteudo));
  const std::string attr = atributo.empty() ? std::string() : " " + atributo;
  if (ocorrencias == 1 && vazio) {
    if (Opcoes.TagVaziaNoFormatoResumido) {
      Escrever("<" + nome + attr + "/>");
    } else {
      Escrever("<" + nome + attr + "></" + nome + ">");
    }
  } else if (ocorrencias == 1 || !vazio) {
    // Without ParseTextoXML the content goes in as it stands, so the caller must supply text that
    // is already valid between tags.
    const std::string texto =
        ParseTextoXML ? DFeAuxiliar::PrepararTextoXml(Opcoes.RetirarEspacos, conteudo,
                                                      Opcoes.RetirarAcentos, true,
                                                      Opcoes.QuebraLinha)
                      : conteudo;
    Escrever("<" + nome + attr + ">" + texto + "</" + nome + ">");
  }
}

// Chooses the element by the number of digits: 1 to 11 go to CPF, none or more than 11 to CNPJ.
// Punctuation is removed first, so only digits count.
void TGerador::wCampoCNPJCPF(std::string_view ID1, std::string_view ID2,
                             std::string_view CNPJCPF, bool obrigatorio, bool PreencheZeros) {
  std::string numero = ZAVaUtil::SomenteDigitos(tv::Trim(CNPJCPF));
  size_t l = numero.size();
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  if (l > 0 && l <= 11) {
    if (PreencheZeros && l != 11) {
      // l is updated with the text; otherwise the length test at the end would still see the short
      // number.
      numero = ZAVaUtil::CompletarEsquerda(numero, 11, U'0');
      l = 11;
    }
    wCampo(TDFeTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, numero, {}, true, {});
    if (!DFeAuxiliar::CPFValido(numero)) wAlerta(ID2, "CPF", "CPF", kInvalido);
  } else {
    // An optional empty number is not filled, so its element is left out; a required one becomes
    // fourteen zeros.
    if (PreencheZeros && l != 14 && (obrigatorio || l > 0)) {
      numero = ZAVaUtil::CompletarEsquerda(numero, 14, U'0');
      l = 14;
    }
    // The minimum of 0 leaves short numbers to the document check here and to the length test
    // below, not to wCampo's own length alert.
    wCampo(TDFeTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, numero, {}, true, {});
    if (l > 0 && !DFeAuxiliar::CNPJValido(numero)) wAlerta(ID1, "CNPJ", "CNPJ", kInvalido);
  }
  if (l != 0 && l != 11 && l != 14)
    wAlerta(std::string(ID1) + "-" + std::string(ID2), "CNPJ-CPF", "CNPJ/CPF", kInvalido);
}

// Shared by wCampoCNPJ and wCampoCPF, which supply the tag, the exact length and the check
// function.
void TGerador::wCampoDocumento(std::string_view ID, std::string_view numero, int32_t cPais,
                               bool obrigatorio, std::string_view tag, int16_t tamanho,
                               std::string_view descricao, bool (*valido)(std::string_view)) {
  if (cPais != 1058) {
    // For other country codes the element is required but empty. Its minimum of 0 keeps the
    // missing-value alert from firing.
    wCampo(TDFeTipoCampo::tcStr, ID, tag, 0, 0, 1, "");
    return;
  }
  const std::string digitos = ZAVaUtil::SomenteDigitos(tv::Trim(numero));
  // Minimum and maximum are both tamanho, so a number with any other count of digits raises a
  // length alert when it is not empty.
  wCampo(TDFeTipoCampo::tcEsp, ID, tag, tamanho, tamanho, obrigatorio ? 1 : 0, digitos, descricao);
  if (!valido(digitos)) wAlerta(ID, tag, descricao, kInvalido);
}

void TGerador::wCampoCNPJ(std::string_view ID, std::string_view CNPJ, int32_t cPais,
                          bool obrigatorio) {
  wCampoDocumento(ID, CNPJ, cPais, obrigatorio, "CNPJ", 14, "CNPJ(MF)", DFeAuxiliar::CNPJValido);
}

void TGerador::wCampoCPF(std::string_view ID, std::string_view CPF, int32_t cPais,
                         bool obrigatorio) {
  wCampoDocumento(ID, CPF, cPais, obrigatorio, "CPF", 11, "CPF", DFeAuxiliar::CPFValido);
}

// Fills the placeholders of FormatoAlerta and adds the line to the list. TagNivel is read at this
// moment, so the alert shows the groups open when the field was written.
void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  if (tv::Trim(Alerta).empty()) return;
  std::string linha = Opcoes.FormatoAlerta;
  linha = ZAVaUtil::SubstituirTodas(linha, "%TAGNIVEL%", TagNivel);
  linha = ZAVaUtil::SubstituirTodas(linha, "%TAG%", TAG);
  linha = ZAVaUtil::SubstituirTodas(linha, "%ID%", ID);
  linha = ZAVaUtil::SubstituirTodas(linha, "%MSG%", Alerta);
  linha = ZAVaUtil::SubstituirTodas(linha, "%DESCRICAO%", tv::Trim(Descricao));
  ListaDeAlertas.push_back(std::move(linha));
}

// ---- TXT form -------------------------------------------------------------------

void TGerador::gtNivel(std::string_view ID) {
  // Set even for an empty ID, so a group written without one stops later fields from going into
  // the previous group's lines.
  IDNivel = Maiusculas(ID);
  if (LayoutArquivoTXT.empty() || ID.empty()) return;
  const std::string marca = "<" + IDNivel + ">";
  for (const std::string& linha : LayoutArquivoTXT) {
    if (Maiusculas(linha).find(marca) != std::string::npos) {
      ArquivoFormatoTXT += linha;
      ArquivoFormatoTXT += '\r';
    }
  }
}

// Puts a value in place of its marker. In level B01, tag cUF with "35" turns "<B01>B|CUF¨|CNF¨"
// into "<B01>B|35|CNF¨". A filled line has lost that marker, so when the group repeats, the next
// value goes to the newer copy.
void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  const std::string marca = "<" + IDNivel + ">";
  const std::string campo = "|" + Maiusculas(Tag) + std::string(kTrema);
  const std::string campoAparado = "|" + Maiusculas(tv::Trim(Tag)) + std::string(kTrema);
  std::vector<std::string> linhas = ZAVaUtil::DividirEmLinhas(ArquivoFormatoTXT);
  for (std::string& linha : linhas) {
    if (linha.find(marca) != std::string::npos &&
        Maiusculas(linha).find(campo) != std::string::npos)
      SubstituirPrimeira(linha, campoAparado, "|" + std::string(ConteudoProcessado));
  }
  ArquivoFormatoTXT = ZAVaUtil::JuntarLinhas(linhas);
}

// Finishes the TXT form and must run after the last field, since it removes the markers and level
// prefixes that gtCampo searches for.
void TGerador::gtAjustarRegistros(std::string_view ID) {
  if (LayoutArquivoTXT.empty()) return;
  std::vector<std::string> linhas;
  for (std::string& linha : ZAVaUtil::DividirEmLinhas(ArquivoFormatoTXT)) {
    bool modelo = false;
    for (const std::string& l : LayoutArquivoTXT) modelo = modelo || l == linha;
    // A line equal to its layout line and still holding markers received no value and is dropped.
    // Lines without markers are fixed text and stay. The comparison has to come before the markers
    // are blanked below.
    if (modelo && linha.find(kTrema) != std::string::npos) continue;
    linhas.push_back(std::move(linha));
  }
  std::vector<std::string> marcadores;
  for (const std::string& l : LayoutArquivoTXT) {
    size_t t = l.find(kTrema);
    while (t != std::string::npos) {
      // The marker runs from the nearest '|' on the left through the two-byte sign, giving for
      // instance "|CUF¨".
      const size_t barra = l.rfind('|', t);
      if (barra != std::string::npos) marcadores.push_back(l.substr(barra, t + kTrema.size() - barra));
      t = l.find(kTrema, t + kTrema.size());
    }
  }
  for (std::string& linha : linhas) {
    const size_t id = linha.find("^ID^", 1);
    if (id != std::string::npos) linha.replace(id, 4, ID);
    // A field left unfilled keeps its bar, so the columns after it do not shift.
    for (const std::string& m : marcadores) SubstituirPrimeira(linha, m, "|");
    const size_t fim = linha.find('>');
    if (fim == std::string::npos) continue;
    // Cuts the "<ID>" prefix; a line without '>' was skipped above and stays as it is.
    linha = std::string(tv::Trim(std::string_view(linha).substr(fim + 1)));
    const std::string registro = linha.substr(0, linha.find('|'));
    // Record codes ending in a letter get it in lower case: "C02A|" becomes "C02a|". The length
    // test comes first and also protects back() from an empty code.
    if (tv::Utf8Length(registro) > 2 && Maiusculas(registro) != "NOTA FISCAL" &&
        !(registro.back() >= '0' && registro.back() <= '9')) {
      std::string novo = registro;
      novo.back() = static_cast<char>(tv::LowerAscii(std::string(1, novo.back()))[0]);
      linha = ZAVaUtil::SubstituirOcorrencias(linha, registro, novo, ZAVaUtil::soIgnorarCaixa);
    }
  }
  ArquivoFormatoTXT = ZAVaUtil::JuntarLinhas(linhas);
}

// The text is converted to the ANSI code page before it is written. The result is true whenever
// the write call returns, so it tells the caller nothing more.
bool TGerador::SalvarArquivo(const std::string& CaminhoArquivo,
                             TDFeFormatoGravacao FormatoGravacao) {
  const std::string& texto =
      FormatoGravacao == TDFeFormatoGravacao::fgTXT ? ArquivoFormatoTXT : ArquivoFormatoXML;
  ZAVaUtil::GravarArquivoTexto(CaminhoArquivo, tv::ToAnsi(texto), ZAVaUtil::gaQuebraLinha);
  return true;
}
