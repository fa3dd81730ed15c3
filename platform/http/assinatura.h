#pragma once
// Detached signatures through OpenSSL: an RSA (PKCS#1 v1.5 with SHA-256) or
// Ed25519 signature over a whole file, checked against a PEM public key.
#include <filesystem>
#include <string>

namespace tv::http {

// True only when `assinatura` (the raw signature bytes) is a valid
// signature of the file's bytes by the key in `chavePublica`. Every failure
// (no key, unreadable file, unknown key type, bad signature) gives false
// with the reason in `motivo`.
bool VerificarAssinatura(const std::filesystem::path& arquivo, const std::string& assinatura,
                         const std::filesystem::path& chavePublica, std::string& motivo);

}  // namespace tv::http
