/* The four calls of the Pomerix library, bound by name. Texts are
   zero-terminated Windows-1252; every output buffer is the caller's and must
   hold the longest text the call may write plus the terminating zero. */
#ifndef POMERIX_H
#define POMERIX_H

#include <stdint.h>

#if defined(__i386__)
#define POMERIX_CHAMADA __attribute__((stdcall))
#else
#define POMERIX_CHAMADA
#endif

#ifdef __cplusplus
extern "C" {
#endif

int32_t POMERIX_CHAMADA EnviarSincrono(const char* arquivoRps, char* caminhoNFSe, char* id, char* dataEmissao,
                                       char* numero, char* mensagem);
int32_t POMERIX_CHAMADA CancelarNFSe(const char* arquivoNFSe, char* dataHora, char* digest, char* arquivoRetorno,
                                     char* mensagem);
int32_t POMERIX_CHAMADA ConsultarNFSePorRPS(const char* arquivoRps, char* id, char* dataEmissao, char* numero,
                                            char* caminhoNFSe, char* mensagem);
int32_t POMERIX_CHAMADA SelecionarCertificado(char* numeroSerie, char* validade);

#ifdef __cplusplus
}
#endif

#endif
