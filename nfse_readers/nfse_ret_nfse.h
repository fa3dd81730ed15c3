#pragma once
// The reader of the answers that carry NFS-e (generation, synchronous send,
// batch query, query by RPS, NFS-e query, and the providers' own shapes):
// the list of the NFS-e the answer holds, each read in full by TNFSeR into
// its own TNFSe, the provider's messages, and the answer's protocol and
// situation. One reader per answer: put the answer into Leitor.Arquivo, set
// Provedor, TabServicosExt and PathIniCidades, call LerXml once, read
// ListaNFSe, Protocolo and Situacao. The provider is never guessed from the
// answer.
#include <string>

#include "nfse_readers/nfse_ret_nfse_mensagens.h"

class TRetornoNFSe : public TRetornoNFSeMensagens {
 public:
  // Cleans the answer, reads the list group with its NFS-e, then the
  // messages and the providers' own shapes. An NFS-e the NFS-e reader
  // rejects, or whose reading raises, is skipped; the messages are read in
  // any case. False when the last NFS-e or phase said so, or when anything
  // else raised (what was added stays).
  bool LerXml();

 private:
  struct TCabecalho {
    std::string NumeroLote = "0";
    TDateTime DataHora = 0;
    std::string Protocolo = "0";
    std::string Situacao = "4";
  };
  void LerLista(const std::string& versao, bool& resultado);
  int NivelDaLista(TCabecalho& c);
  void PreencherAntes(const TLeitorTexto& grupo, TNFSe& nfse);
  std::string XmlDaNFSe(std::string_view grupo) const;
};
