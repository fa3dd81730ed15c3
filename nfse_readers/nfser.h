#pragma once
// The RPS and NFS-e reader front.
//
// TNFSeR fills one TNFSe from an XML text that holds one RPS or one issued
// NFS-e. LerXml tells the two apart by markers in the text, finds the
// provider (the configured one or, when none is set, the one that
// "Cidades.ini" assigns to the municipality named in the text), derives the
// layout and version from it, reads what every NFS-e layout shares and hands
// the rest to the layout's own reader. A layout's readers are functions over
// the shared state TNFSeRBase (nfser_base.h), defined in nfser_<layout>.cpp
// and declared in nfser_layouts.cpp, which says which layout is read by which
// of them; the ABRASF and Infisc readers are still members of parts of their
// own (nfser_<layout>.h), virtual heirs of that state.
//
// The text is scanned by TLeitor, not parsed: its cutting rules (the first
// end tag closes a group, levels that keep their text between reads) are
// part of what the readers rely on. A missing element or group is no error;
// a malformed non-empty date or number raises the class library's conversion
// error out of LerXml, and so does a missing "Cidades.ini" when a lookup is
// needed.
#include <filesystem>
#include <string_view>

#include "nfse_readers/nfser_abrasf_v1.h"
#include "nfse_readers/nfser_abrasf_v2.h"
#include "nfse_readers/nfser_base.h"
#include "nfse_readers/nfser_infisc.h"

class TNFSeR : public TNFSeRABRASFv1,
               public TNFSeRABRASFv2,
               public TNFSeRInfisc {
 public:
  // The record is the caller's: the reader fills it and never frees it.
  explicit TNFSeR(TNFSe* AOwner);
  TNFSeR(const TNFSeR&) = delete;
  TNFSeR& operator=(const TNFSeR&) = delete;

  // Reads Leitor.Arquivo into NFSe; true when the text was recognised and
  // its layout's reader reported success. False leaves the record untouched
  // when no marker is found; an NFS-e of a layout without reader keeps what
  // the common part read.
  bool LerXml();
  bool LerRps();
  bool LerNFSe();
  bool LerNFSeInfisc();
  // The provider that "Cidades.ini" (in PathIniCidades) assigns to a
  // municipality code: the key "Provedor" of the section named by the code,
  // kSemProvedor when the section, the key or the name is unknown. Raises
  // Exception "Arquivo de Parâmetro não encontrado: <path>" without the file.
  TnfseProvedor ProvedorDoMunicipio(std::string_view codigo);
  // The folder of "Cidades.ini": PathIniCidades, or the host program's own
  // folder when that is empty. The file's path never comes from the text.
  std::filesystem::path PastaIniCidades() const;

 private:
  void ProvedorDaRps();
  void ProvedorDaNFSe();
  void LerParteComumNFSe();
  // A group's field as text; empty when the group is missing.
  bool CampoDoGrupo(std::string_view grupo, std::string_view campo, std::string& valor);
};
