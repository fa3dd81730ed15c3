#pragma once
// The bodies of the library's calls, apart from the C boundary: each takes
// the host's folder (where "Pomerix.ini" and "Pomerix.log" lie) and returns
// its result with the texts it writes; an output left unset is not written.
// Nothing raises out of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nfse/nfse_biblioteca.h"

namespace NFSeChamadas {

struct TSaidas {
  explicit TSaidas(size_t n) : Textos(n) {}
  int32_t Resultado = 0;
  std::vector<std::optional<std::string>> Textos;  // the call's outputs, from its second argument on
};

// Outputs: NFS-e file, ID, issue date-time, number, messages.
TSaidas EnviarSincrono(const std::string& arquivoRps, const std::string& pasta = NFSeBiblioteca::PastaDoHost());
// Outputs: date-time, its MD5, the answer file, messages.
TSaidas CancelarNFSe(const std::string& arquivoNFSe, const std::string& pasta = NFSeBiblioteca::PastaDoHost());
// Outputs: ID, issue date-time, number, NFS-e file, message.
TSaidas ConsultarNFSePorRPS(const std::string& arquivoRps, const std::string& pasta = NFSeBiblioteca::PastaDoHost());
// Outputs: serial number, validity "DD/MM/YYYY"; result 1 when cancelled.
TSaidas SelecionarCertificado(const std::string& pasta = NFSeBiblioteca::PastaDoHost());

// 32 upper-case hexadecimal digits of the MD5 of the text's bytes.
std::string Md5Hex(const std::string& texto);

}  // namespace NFSeChamadas
