// A row added to a copy of the ABRASF version 2 field table (at build time,
// by CMake) is both written by the writer and read by the reader generated
// from that copy, while the table's own routines know nothing of it.
#include <gtest/gtest.h>

#include "campos_linha_extra.h"
#include "campos_linha_extra_leitura.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/campos_abrasf_v2_leitura.h"
#include "nfse_readers/nfser_comum.h"
#include "nfse_writers/nfsew.h"

namespace {

using P = TnfseProvedor;

// The provider group of `xml` read into `lida` by the routine `ler`.
template <class F>
void Ler(const std::string& xml, F ler, TNFSe& lida) {
  TLeitor l;
  l.Arquivo = xml;
  ASSERT_TRUE(NFSeLeitura::Grupo(l, 1, "Prestador")) << xml;
  ler(l, lida, P::proABRASFv2);
}

TEST(CamposLinhaExtra, ALinhaNovaEEscritaELida) {
  TNFSe nfse;
  nfse.Prestador.Cnpj = "11222333000181";
  nfse.Prestador.InscricaoMunicipal = "12345";
  nfse.PrestadorServico.NomeFantasia = "Oficina & Filhos";
  TNFSeW frente(&nfse);
  TEscritorLinhaExtra w(&frente);
  w.NFSe = &nfse;
  w.Provedor = P::proABRASFv2;
  const std::string xml = w.Prestador();

  // Written where the copy put it, escaped as any text field.
  EXPECT_NE(xml.find("<InscricaoMunicipal>12345</InscricaoMunicipal>"
                     "<NomeFantasia>Oficina &amp; Filhos</NomeFantasia>"),
            std::string::npos)
      << xml;
  EXPECT_TRUE(w.Gerador.ListaDeAlertas.empty());

  // Read by the copy's reading of the group, beside the fields it had.
  TNFSe lida;
  Ler(xml, NFSeCamposLinhaExtra::RpsPrestador, lida);
  EXPECT_EQ(lida.PrestadorServico.NomeFantasia, "Oficina & Filhos");
  EXPECT_EQ(lida.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal, "12345");

  // The table's own reading of the same group does not know the element.
  TNFSe propria;
  Ler(xml, NFSeCamposABRASFv2::RpsPrestador, propria);
  EXPECT_EQ(propria.PrestadorServico.NomeFantasia, "");
  EXPECT_EQ(propria.PrestadorServico.IdentificacaoPrestador.InscricaoMunicipal, "12345");
}

}  // namespace
