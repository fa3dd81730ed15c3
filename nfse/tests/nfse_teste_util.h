#pragma once
// What the NFS-e tests share: a component, municipality and provider files
// written for one test, and the text of a raised exception.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "helpers/win1252.h"
#include "nfse/zava_nfse.h"
#include "testing/temp_folder.h"

namespace nfse_teste {

constexpr int kCodigo = 1111111;

inline std::unique_ptr<TZAVaNFSe> Componente() { return TZAVaDFe::Criar<TZAVaNFSe>(); }

// "Cidades.ini" with municipality kCodigo served by the provider, and the
// provider's file with that text (Windows-1252, as the host keeps them).
inline void EscreverArquivos(const std::filesystem::path& pasta, const std::string& provedor,
                             const std::string& textoProvedor, const std::string& extraCidade = {}) {
  tv::testing::WriteFile(pasta / "Cidades.ini", tv::Utf8ToWin1252("[" + std::to_string(kCodigo) +
                                                                  "]\r\nProvedor=" + provedor +
                                                                  "\r\nNomeURL_H=cidadeh\r\nNomeURL_P=cidadep\r\n" +
                                                                  extraCidade));
  tv::testing::WriteFile(pasta / (provedor + ".ini"), tv::Utf8ToWin1252(textoProvedor));
}

inline void Carregar(TZAVaNFSe& c, const std::filesystem::path& pasta, int codigo = kCodigo) {
  c.Configuracoes().Geral().PathIniCidades = pasta.string();
  c.Configuracoes().Geral().PathIniProvedor = pasta.string();
  c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
}

// A component whose provider is loaded from an otherwise empty file.
inline std::unique_ptr<TZAVaNFSe> ComProvedor(const tv::testing::TTempFolder& pasta, const std::string& provedor) {
  auto c = Componente();
  EscreverArquivos(pasta.Path(), provedor, "");
  Carregar(*c, pasta.Path());
  return c;
}

inline std::string Erro(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(nada)";
}

}  // namespace nfse_teste
