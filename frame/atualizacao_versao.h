#pragma once
// The program's self-update: TFrmAtualizadorAutomatico asks the maker's
// version service, asks the user and downloads the release archive;
// TAtualizadorVersao runs the whole transaction (download, verification,
// moves to ".old", unpacking, restart). An archive is only unpacked when its
// detached signature checks against the installation's public key.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "helpers/core_types.h"

// One record of the version service's answer. The answer's FTP user and
// password ("UsuarioFTP", "SenhaFTP") are skipped when it is read: they are
// never kept, shown or logged.
struct TAtualizacaoSistemas {
  int32_t Id = 0;
  int32_t IDEmpresa = 0;
  std::string Sistema;
  std::string Versao;
  std::string nomeExe;     // the archive's file name
  std::string CaminhoFTP;  // the archive's location
  TDateTime dataExecutavel = 0;
};

// The installation's update settings: section "Atualizacao" of TulvoSped.cfg.
struct TConfigAtualizacao {
  std::string EnderecoServico;   // "EnderecoServico": the version server's base, path ending in "/up"
  std::string EnderecoDownload;  // "EnderecoDownload": the download site, e.g. "https://host:port"
  std::string PrefixoServidor;   // "PrefixoPastaServidor": the service's folder prefix, mapped onto "/ftp/"
  std::filesystem::path ChavePublica;   // "ChavePublica": PEM public key (RSA or Ed25519) of the releases
  std::filesystem::path CertificadoCA;  // "CertificadoCA": a CA file trusted besides the system's bundle
  std::vector<std::string> FinaisCompanheiros;  // "FinalCompanheiro1", "FinalCompanheiro2"
  uint64_t LimiteDescompactado = uint64_t(2048) << 20;  // "LimiteDescompactadoMB"

  static TConfigAtualizacao DaInstalacao();
};

// The version service: one operation.
class IVersaoSistema {
 public:
  virtual ~IVersaoSistema() = default;
  // Raises on any failure (unreachable server, bad status, bad answer).
  virtual std::vector<TAtualizacaoSistemas> Versao(const std::string& Projeto,
                                                   const std::string& Revisao,
                                                   const std::string& data) = 0;
};
// The JSON web service client (docs/self-update.md describes the exchange).
std::unique_ptr<IVersaoSistema> NovoClienteVersaoSistema(const TConfigAtualizacao& cfg);
// Reads the service's answer: a JSON list of records; raises when malformed.
std::vector<TAtualizacaoSistemas> LerRespostaVersao(std::string_view json);

class TFrmAtualizadorAutomatico {
 public:
  // FormCreate: the executable's folder and name, both flags false.
  TFrmAtualizadorAutomatico(const std::string& executavel, TConfigAtualizacao cfg);

  bool ExisteAtualizacaoEUsuarioQuerAtualizar(const std::string& aNomeSistema,
                                              const std::string& aVersaoSistema, bool aMostrarAviso);
  bool ObterConfiguracoesFTP(const std::string& aNomeSistema, const std::string& aVersaoSistema);
  bool BaixarAtualizacao();
  bool AtualizacaoAutomatica(const std::string& aNomeSistema, const std::string& aVersaoSistema);
  void FormShow();

  // The name asked of the service: "13" appended when the version's digits
  // read as a number of 3000 or more.
  static std::string NomeParaServico(const std::string& aNomeSistema, const std::string& aVersaoSistema);
  // The count in megabytes, "0.000 KBs".
  static std::string FormatarBaixado(int64_t bytes);
  // The archive's address from the service's location and file name; raises
  // when it is not https on the download site's host and port, or when the
  // file name is not a plain name.
  std::string EnderecoArquivo() const;

  TConfigAtualizacao Config;
  std::string Caption;
  std::string lbStatus = "Status";
  std::string CaminhoArquivo;
  std::string NomeExecutavelAPI;
  std::string VersaoOferecida;  // the last record's "Versao"
  std::string sCaminhoExe;      // with a final '/'
  std::string sArquivo;         // without extension
  std::string sExtZip = ".zip";
  std::string sNomeArquivoZip;
  bool FBaixado = false;
  bool FCancelado = false;
};

class TAtualizadorVersao {
 public:
  TAtualizadorVersao() = delete;

  // The transaction. NomeEXEApp: the executable's real path. True when the
  // restart was started (the caller then stops).
  static bool AtualizarVersao(const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                              const std::string& NomeServico, const std::string& NomeZipBaixar,
                              bool Avisar);
  // The same with the program's name and version given instead of read from
  // the executable's version record.
  static bool AtualizarVersao(const std::string& aNome, const std::string& aVersao,
                              const std::string& NomeEXEApp, const std::string& NomeEXEServico,
                              const std::string& NomeServico, const std::string& NomeZipBaixar,
                              bool Avisar);
  // Writes the marker "Atualiza.bat" beside the executable and, after a
  // one-second pause, starts the executable again without arguments,
  // detached, directly (no shell).
  static bool ReiniciarAplicativo(const std::string& NomeEXEApp);
  // Gives each file moved to its ".old" name (pairs of name and ".old"
  // name) its name back when the ".old" file exists and the file does not.
  static void DesfazerRenomeacoes(const std::vector<std::pair<std::string, std::string>>& movidos);
  static void ReiniciarServico(const std::string& pPasta, const std::string& pNomeServico,
                               bool pParadoAgora, bool pRodavaAntes);
  // Whether the restart marker exists beside the executable.
  static bool VerificaNovaAtualizacao(const std::string& NomeEXEApp);
};

// The run's update step (TTulvoRunSteps::AtualizarVersao).
bool AtualizarVersaoTulvoSped(const std::filesystem::path& executavel);
