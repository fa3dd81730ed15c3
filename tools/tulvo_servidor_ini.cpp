// Writes the ERP's "SERVIDOR.INI" for TulvoSped: section [PGSQL] with the
// server, port and database as they are, and the user and password
// enciphered with the program's own cipher under the installation's key
// ("TulvoSped.cfg", read and checked as the program reads it). The cipher
// gives a new text each time, so these values cannot be written by hand.
//
//   tulvo_servidor_ini [--cfg TulvoSped.cfg] [--pasta ERP-FOLDER]
//                      --server HOST [--port 5432] --database NAME --user USER
//
// The password is read from standard input (asked without echo on a
// terminal), never from the command line, where every user's process list
// would show it. --cfg defaults to TULVOSPED_CFG, else "TulvoSped.cfg" beside
// this tool; --pasta to CALVEX_PROGRAMS_DIR, else "/opt/VOR7/Calvex/PROGRAMS/".
// Other sections and keys of an existing file stay as they are.
// Exit status: 0 written, 1 not written (the reason on standard error),
// 2 bad usage.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "frame/tulvo_config.h"
#include "helpers/utf8.h"
#include "frame/tulvo_util.h"
#include "platform/ini/ini_file.h"

namespace {

constexpr const char* kUso =
    "uso: tulvo_servidor_ini [--cfg ARQUIVO] [--pasta PASTA] --server SERVIDOR [--port PORTA]"
    " --database BANCO --user USUARIO\n"
    "     (a senha vem da entrada padrão)\n";

// A value with a line break or another control character would add keys of its own.
bool TextoDeUmaLinha(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

bool Porta(const std::string& s) {
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  const int n = std::stoi(s);
  return n >= 1 && n <= 65535;
}

// One line of standard input; on a terminal asked for, without echo.
std::string LerSenha() {
  termios antes{};
  // Echo is switched off only where the terminal's settings could be read,
  // so that what is put back is what was there.
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &antes) == 0;
  if (terminal) {
    std::cerr << "Senha do banco: " << std::flush;
    termios sem = antes;
    sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem);
  }
  std::string senha;
  std::getline(std::cin, senha);
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &antes);
    std::cerr << '\n';
  }
  if (!senha.empty() && senha.back() == '\r') senha.pop_back();
  return senha;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cfg, pasta, server, port = "5432", database, user;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    std::string* destino = a == "--cfg"        ? &cfg
                           : a == "--pasta"    ? &pasta
                           : a == "--server"   ? &server
                           : a == "--port"     ? &port
                           : a == "--database" ? &database
                           : a == "--user"     ? &user
                                               : nullptr;
    if (!destino || i + 1 >= argc) {
      std::cerr << kUso;
      return 2;
    }
    *destino = argv[++i];
  }
  if (tv::Trim(server).empty() || tv::Trim(database).empty() || tv::Trim(user).empty()) {
    std::cerr << kUso;
    return 2;
  }
  for (const std::string* v : {&server, &database, &user})
    if (!TextoDeUmaLinha(*v)) {
      std::cerr << "tulvo_servidor_ini: um valor tem caracteres de controle\n";
      return 2;
    }
  if (!Porta(port)) {
    std::cerr << "tulvo_servidor_ini: porta inválida: " << port << '\n';
    return 2;
  }
  try {
    if (!cfg.empty()) setenv("TULVOSPED_CFG", cfg.c_str(), 1);
    // Before the password is asked: a key file that is missing, readable by
    // others or of the wrong length fails here as it fails the program.
    const std::string chave = TulvoConfig::ChaveCriptografia();
    const std::string senha = LerSenha();
    if (tv::Trim(senha).empty()) throw std::runtime_error("a senha não foi informada (o programa recusa uma senha vazia)");
    const std::filesystem::path arquivo =
        (pasta.empty() ? TulvoConfig::PastaProgramasErp() : std::filesystem::path(pasta)) / "SERVIDOR.INI";
    const std::string usuarioCifrado = TTulvoUtil::Criptografia("C", user, chave);
    const std::string senhaCifrada = TTulvoUtil::Criptografia("C", senha, chave);
    TIniFile(arquivo).WriteStrings("PGSQL", {{"Server", server},
                                             {"Port", port},
                                             {"Database", database},
                                             {"User", usuarioCifrado},
                                             {"Password", senhaCifrada}});
    std::cerr << "Gravado: " << arquivo.string() << '\n';
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "tulvo_servidor_ini: " << e.what() << '\n';
    return 1;
  }
}
