#pragma once
// TTulvoUtil: the program's shared toolbox (class methods only), and
// TAtributosConv, the file-attribute codes of the file helpers.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "helpers/core_types.h"
#include "helpers/modo_busca.h"

enum class TTipoRegistro { trInformation, trWorning, trError };
enum class TAtribFiles {
  tmNenhum,
  tmSoLer,
  tmOculto,
  tmSoLerOculto,
  tmSistema,
  tmSoLerSistema,
  tmOcultoSistema,
  tmSolerOcultoSistema,
  tmDiretorio,
  tmDesconhecido,
  tmArqNormal
};

// A colour as the class library holds it: red in the low byte, then green, blue.
using TColor = uint32_t;

class TTulvoUtil {
 public:
  TTulvoUtil() = delete;

  // ---- used by the run and the other subsystems ----

  // "YYYY-MM-DD" ('-' separator); EConvertError "'%s' is not a valid date".
  static TDateTime AnsiDateStrToDate(std::string_view ansiDate);
  static std::string OnlyNumber(std::string_view aValue);
  // pQtRepeticoes copies of pStrIns in front, then the rightmost Limite characters.
  static std::string PreencheStrEsquerda(std::string_view pTexto, char32_t pStrIns,
                                         int pQtRepeticoes, int Limite);
  static int32_t iif(bool aValue, int32_t aTrue, int32_t aFalse) { return aValue ? aTrue : aFalse; }
  static int64_t iif(bool aValue, int64_t aTrue, int64_t aFalse) { return aValue ? aTrue : aFalse; }
  static double iif(bool aValue, double aTrue, double aFalse) { return aValue ? aTrue : aFalse; }
  static std::string iif(bool aValue, std::string_view aTrue, std::string_view aFalse) {
    return std::string(aValue ? aTrue : aFalse);
  }
  // The variant overload: the chosen value as text (numbers in the process
  // format, booleans "True"/"False", an empty variant "").
  using TVariante = std::variant<std::monostate, bool, int64_t, double, std::string>;
  static std::string iif(bool aValue, const TVariante& aTrue, const TVariante& aFalse);
  // Exact, case-sensitive.
  static bool StringInSet(std::string_view S, std::initializer_list<std::string_view> StringSet);
  static bool StringInSet(std::string_view S, const std::vector<std::string>& StringSet);
  // True when a network connection is up (a non-loopback interface that is up
  // with an address); the probe can be replaced (tests).
  static bool ExisteInternet();
  static std::function<bool()> DefinirSondaInternet(std::function<bool()> sonda);
  // Starts the program (a path, or a name looked up in PATH) with pParametro
  // as its one argument when not empty, and returns at once: -1, or -2 when
  // starting failed. No shell is involved. pJanela and pHandle have no
  // meaning here and are ignored.
  static int32_t ExecuteShell(const std::string& pNomeExe, const std::string& pParametro,
                              int32_t pJanela = 0, intptr_t pHandle = 0);
  // The keyed text cipher: Acao "C" enciphers, "D" deciphers; anything else,
  // or an empty Senha, gives "". Non-hex pairs read as 0. The key comes from
  // the installation settings (TulvoConfig::ChaveCriptografia, which raises
  // when the key is missing or its file is readable by group or others).
  // Whether a deciphered text can be one that was enciphered: no control
  // character (a key other than the enciphering one scrambles the text).
  static bool TextoDecifrado(std::string_view texto);
  static std::string Criptografia(std::string_view Acao, std::string_view Senha);
  // The same with an explicit key (the installation's key is read by the overload above).
  static std::string Criptografia(std::string_view Acao, std::string_view Senha,
                                  std::string_view chave);

  // ---- the rest of the toolbox ----

  static int LerIntegerIni(const std::string& pArq, std::string_view pSecao,
                           std::string_view pItem, int pPadrao);
  static std::string LerStringIni(const std::string& pArq, std::string_view pSecao,
                                  std::string_view pItem, std::string_view pPadrao);
  // tmLike: an entry that starts with the text; tmExato: an entry that holds
  // it; both in upper case. -1 when none.
  static int LocateStringList(const std::vector<std::string>& Lista, std::string_view pStr,
                              TModeBusca pBusca);
  static std::string RemoveEspaco(std::string_view Pstr, std::string_view pQuantosEspacos);
  static std::string RetiraBarraUltimoDigito(std::string_view pString);
  // '/' appended unless the text already ends with '/' or '\'.
  static std::string InsereBarraUltimoDigito(std::string_view pString);
  static std::string strQuebraLinha() { return "#13#10"; }
  static std::string QuebraLinha() { return "\r"; }
  static int QualAnoData(TDateTime aData);
  static std::string NomeConfigIni();
  // The file must also be unreadable by group and others (it holds a password).
  static bool ValidarConfigIni();
  static bool CharIsNum(char32_t c) { return c >= U'0' && c <= U'9'; }
  static std::string OnlyNumberNoEmpty(std::string_view aValue);
  static std::string OnlyDecimalNoEmpty(std::string_view aValue);
  static std::string Mascara(std::string_view edt, std::string_view str);
  // 32 upper-case hex digits of the text's UTF-8 bytes. Not for integrity checks.
  static std::string MD5(std::string_view texto);
  static std::string ColorToHex(TColor Color);
  static TColor HexToTColor(std::string_view sColor);
  // To the system log (syslog) under the source name.
  static void GravaRegistroEW(const std::string& Fonte, const std::string& Mensagem,
                              TTipoRegistro Tipo);
  // Starts the program with its arguments (no shell), without a console, and
  // waits; the exit status. A failed start raises.
  static int ExecuteAndWait(const std::vector<std::string>& aCommando);
  static TDateTime StrToDateFormat(std::string_view pStr, TDateTime pDefault);
  static std::string StrZerosEsquerda(std::string_view pTexto, int pQtde);
  static std::string GetFuso(std::string_view aUF);
  static std::string GetGUID();
  // No printers are known here: always -1.
  static int GetIndexPrinter(std::string_view PrinterName);
  static std::string GetNomeArqLog(std::string_view pPath, std::string_view pAlias);
  static void GetNumeroEndereco(std::string& pEndereco, std::string& pNumero);
  static bool FileExistNetwork(const std::string& pFileName);
  // Ends the calling user's processes whose executable is the file at this
  // full path; a bare name ends nothing. The number of processes ended.
  static int FinalizarProcesso(const std::string& ExeFileName);
};

class TAtributosConv {
 public:
  static int AtributoToCodigo(TAtribFiles a);
  static TAtribFiles CodigoToAtributo(int codigo);
};
