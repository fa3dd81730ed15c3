#pragma once
// Field checks of the EFD writers. Each answers whether the value is
// acceptable; the writers pass the answer to Check, which only reports
// through OnError and never changes or stops the output.
#include <string>
#include <string_view>

namespace ZAVaTXTUtils {

// Empty, or a valid CNPJ / CPF ('.', '/' and '-' ignored).
bool ConferirCNPJ(const std::string& ACNPJ);
bool ConferirCPF(const std::string& ACPF);
// A state code (UF).
bool ConferirUF(const std::string& AUF);
// A state registration for the state AUF.
bool ConferirIE(const std::string& AIE, const std::string& AUF);
// A CEP for the state AUF.
bool ConferirCEP(const std::string& ACEP, const std::string& AUF);
// An IBGE municipality code (or 9999999, abroad).
bool ConferirCodMunicipio(int ACodigo);
// One of "00" .. "99".
bool ConferirCodGenero(const std::string& ACodigo);
// The consumption class COD_CONS is valid for the model COD_MOD (06, 28, 29).
bool ConferirCodConsumo(const std::string& ACOD_MOD, const std::string& ACOD_CONS);

// The text left-filled with '0' to AWidth characters; a longer text comes back unchanged.
std::string ZerosAEsquerda(std::string_view ATexto, int AWidth);

}  // namespace ZAVaTXTUtils
