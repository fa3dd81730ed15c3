/* The four calls of the Pomerix library, bound by name (dlopen and dlsym;
   the T... pointer types below fit dlsym's result).

   Texts are zero-terminated Windows-1252. Inputs are file paths; NULL is
   taken as an empty path. Every output is a buffer of the caller's that must
   hold the size given below, the terminating zero included: a longer text is
   cut to fit (a cut message ends with "..."), and nothing is ever written past
   that size. A NULL output is skipped. No call raises or aborts; each returns
   a 32-bit result.

   Outputs a call does not write keep what the caller put in them.
   The message output of the three provider calls shows each configured
   credential of four characters or more, in any form a provider may echo
   it, as "***"; another output that is such a credential as a whole is
   written as "***".

   Every call first looks for "Pomerix.ini" beside the host's executable;
   when it is missing the call writes only its message ("Arquivo de
   configuração não encontrado: <path>"; SelecionarCertificado returns 1
   with both outputs empty) and reads, writes and deletes nothing else.
   Its keys ([section] key = default):
     [Certificado] NumeroSerie = "" (the store certificate's serial),
       SSLType = 5, SSLLib = 4, CryptLib = 3, HttpLib = 2, XmlSignLib = 2
       (back-end ordinals), Validade = "", Cancel = N (both written by
       SelecionarCertificado)
     [Emitente] CNPJ, InscMun, RazSocial = ""
     [Geral] UserWeb = "", PathIniCidades = "", PathIniProvedor = ""
       (folders of Cidades.ini and the provider file; "": beside the
       host), CodigoMunicipio = 0, GerarLog = 0
     [WebService] WebSenha = "", Ambiente = 0 (1: homologation), UF = "",
       TimeOut = 0 (ms for connecting and for a wait without a byte,
       twice that for the whole exchange, redirects included; 0: 60 s,
       30 s, 120 s)
     [Arquivos] PathGer = "" (saving folder; "": Docs beside the host),
       PathSchemas = ""

   Refused before anything is sent, result 0 and the reason in the
   message: an RPS INI naming one of the library's settings files (kept),
   an RPS INI without a positive [RPS] Numero or without [Servico]
   ValorServicos, an NFS-e file missing, empty, without a number or above
   32 MB, an NFS-e number that cannot name a file, a saving folder that
   cannot be written. An answer above 32 MB fails the call.

   EnviarSincrono(rps INI path) -> 1 issued or accepted, 0 not.
     caminhoNFSe  POMERIX_TAM_TEXTO     the NFS-e file ("" when not saved)
     id           POMERIX_TAM_TEXTO     the NFS-e ID (the protocol for a
                                        provider issuing in two steps)
     dataEmissao  POMERIX_TAM_TEXTO     "DD/MM/YYYY hh:nn:ss"
     numero       POMERIX_TAM_TEXTO     the NFS-e number
     mensagem     POMERIX_TAM_MENSAGEM  the provider's messages, what failed
                                        locally after an issue, or the
                                        protocol of an accepted RPS whose
                                        NFS-e is to be queried
     All five are written on every path (0: the first four empty). 1 with a
     number and no file: issued, but its file could not be saved (do not
     send again); 1 with only a message: accepted, query the NFS-e by RPS.
     The RPS INI is deleted once opened.

   CancelarNFSe(NFS-e XML path) -> 1 cancelled, 0 not.
     dataHora     POMERIX_TAM_TEXTO     "DD/MM/YYYY hh:nn:ss" of the
                                        cancellation
     digest       POMERIX_TAM_TEXTO     MD5 of dataHora, 32 upper-case hex
     arquivoRetorno POMERIX_TAM_TEXTO   the saved answer ("" when not saved)
     mensagem     POMERIX_TAM_MENSAGEM  why it failed; on 1, what failed
                                        locally after the cancellation
     On 1 the first three are written, and the message only when a local
     step failed; on 0 only the message is written.

   ConsultarNFSePorRPS(RPS or NFS-e XML path) -> 1 found, 0 not.
     id, dataEmissao, numero, caminhoNFSe   POMERIX_TAM_TEXTO each
     mensagem     POMERIX_TAM_MENSAGEM
     On 1 all five are written (the message empty); on 0 only the message.

   SelecionarCertificado() -> 0 confirmed, 1 cancelled.
     numeroSerie, validade ("DD/MM/YYYY")   POMERIX_TAM_TEXTO each, both
     written on every path (empty when cancelled). */
#ifndef POMERIX_H
#define POMERIX_H

#include <stdint.h>

#if defined(__i386__)
#define POMERIX_CHAMADA __attribute__((stdcall))
#else
#define POMERIX_CHAMADA
#endif

/* Output sizes in bytes, the terminating zero included. */
#define POMERIX_TAM_MENSAGEM 8192
#define POMERIX_TAM_TEXTO 1024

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

typedef int32_t(POMERIX_CHAMADA* TEnviarSincrono)(const char*, char*, char*, char*, char*, char*);
typedef int32_t(POMERIX_CHAMADA* TCancelarNFSe)(const char*, char*, char*, char*, char*);
typedef int32_t(POMERIX_CHAMADA* TConsultarNFSePorRPS)(const char*, char*, char*, char*, char*, char*);
typedef int32_t(POMERIX_CHAMADA* TSelecionarCertificado)(char*, char*);

#ifdef __cplusplus
}
#endif

#endif
