#pragma once
// The self-update's test world: an installation folder, its settings file, a
// private TMPDIR, and one local HTTPS server standing for both the version
// service and the download site (host "localhost", a CA made for the test).
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "testing/https/https_teste.h"
#include "platform/process/process.h"

namespace fs = std::filesystem;

struct TMundoAtualizacao {
  tv::testing::TPastaTeste pasta{"tv_atualizacao"};
  fs::path raiz = pasta.p, inst, tmp, cfg;
  std::unique_ptr<tv::testing::TServidorHttpsTeste> srv;
  std::mutex m;
  std::string versoes = "[]";  // the service's answer
  int statusServico = 200;
  std::map<std::string, tv::testing::TRespostaTeste> arquivos;  // path -> answer

  TMundoAtualizacao() {
    inst = raiz / "inst";
    tmp = raiz / "tmp";
    cfg = raiz / "TulvoSped.cfg";
    fs::create_directories(inst);
    fs::create_directories(tmp);
    const auto& pki = tv::testing::TPkiTeste::Obter();
    srv = std::make_unique<tv::testing::TServidorHttpsTeste>(
        pki.ServidorCrt, pki.ServidorKey, [this](const tv::testing::TRequisicaoTeste& r) {
          std::lock_guard l(m);
          if (r.Metodo == "POST" && r.Caminho == "/up/IVersaoSistema/Versao")
            return tv::testing::TRespostaTeste{statusServico, versoes, "application/json"};
          auto it = arquivos.find(r.Caminho);
          if (r.Metodo == "GET" && it != arquivos.end()) return it->second;
          return tv::testing::TRespostaTeste{404, "nada"};
        });
    for (const char* v : {"TULVOSPED_CFG", "TMPDIR"}) {
      const char* antes = getenv(v);
      FAmbiente.emplace_back(v, antes ? std::optional<std::string>(antes) : std::nullopt);
    }
    setenv("TULVOSPED_CFG", cfg.c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  ~TMundoAtualizacao() {
    srv.reset();
    for (const auto& [v, antes] : FAmbiente) {
      if (antes) setenv(v.c_str(), antes->c_str(), 1);
      else unsetenv(v.c_str());
    }
  }

  // The settings file; `extra` lines go into the "Atualizacao" section.
  void Configurar(const std::string& chavePublica, const std::string& extra = "",
                  const std::string& resposta = "") {
    std::string s = "[Atualizacao]\r\nEnderecoServico=" + srv->Base() + "/up\r\nEnderecoDownload=" +
                    srv->Base() + "\r\nPrefixoPastaServidor=C:\\FTP\\\r\nCertificadoCA=" +
                    tv::testing::TPkiTeste::Obter().Ca.string() + "\r\n";
    if (!chavePublica.empty()) s += "ChavePublica=" + chavePublica + "\r\n";
    s += extra;
    if (!resposta.empty()) s += "[Interface]\r\nRespostaPadrao=" + resposta + "\r\n";
    tv::testing::EscreverArquivo(cfg, s);
    chmod(cfg.c_str(), 0600);
  }

  // One record offering `nome` at `caminho` (the service's own folder form).
  static std::string Registro(const std::string& nome, const std::string& caminho = "C:\\FTP\\TulvoSped\\",
                              const std::string& versao = "3.0.0.3") {
    std::string c;
    for (char ch : caminho) c += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
    return R"({"Id":7,"IDEmpresa":1,"Sistema":"TulvoSped13","Versao":")" + versao +
           R"(","UsuarioFTP":"ftpuser","SenhaFTP":"segredo-ftp","nomeExe":")" + nome +
           R"(","CaminhoFTP":")" + c + R"(","dataExecutavel":"2026-12-01T10:00:00"})";
  }

  // Serves the archive and its signature under /ftp/TulvoSped/ and offers it.
  void Publicar(const std::string& nome, const std::string& zip, const std::string& assinatura,
                bool semTamanho = false) {
    std::lock_guard l(m);
    arquivos["/ftp/TulvoSped/" + nome] = {200, zip, "application/zip", semTamanho};
    if (!assinatura.empty()) arquivos["/ftp/TulvoSped/" + nome + ".sig"] = {200, assinatura};
    versoes = "[" + Registro(nome) + "]";
  }

  // The service's answer from now on (the server's thread reads it under the lock).
  void Oferecer(const std::string& resposta, int status = 200) {
    std::lock_guard l(m);
    versoes = resposta;
    statusServico = status;
  }

  std::vector<std::string> Baixados() const {
    std::vector<std::string> r;
    for (const auto& q : srv->Requisicoes())
      if (q.Metodo == "GET") r.push_back(q.Caminho);
    return r;
  }

  // An archive of the folder's tree, stored (no compression).
  static std::string Zip(const fs::path& pasta) {
    const fs::path z = pasta.parent_path() / (pasta.filename().string() + ".zip");
    fs::remove(z);
    tv::process::ExecutarEEsperar({"/bin/sh", "-c", "cd \"$0\" && exec zip -q -r -0 \"$1\" .", pasta.string(),
                                   z.string()},
                                  {.SemConsole = true});
    std::string s = tv::testing::LerArquivo(z);
    fs::remove(z);
    return s;
  }

  bool TemporariaVazia() const { return fs::is_empty(tmp); }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> FAmbiente;
};

// A new release's executable: leaves the number of its arguments in
// "sentinela" beside it; with `depois`, then runs that program in its place.
inline std::string ScriptNovaVersao(const std::string& depois = "") {
  std::string s = "#!/bin/sh\nd=$(dirname \"$0\")\necho \"$#\" > \"$d/sentinela\"\n";
  if (!depois.empty()) s += "exec \"$d/" + depois + "\" \"$@\"\n";
  return s;
}

// Waits up to 15 s for the condition.
template <class F>
bool Esperar(F condicao) {
  for (int i = 0; i < 300; ++i) {
    if (condicao()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condicao();
}
