// The front, the base writer and the settings every layout writer shares.
#include "nfse_writers/nfsew.h"

#include <gtest/gtest.h>

#include <functional>

#include "dfe/base/zava_dfe_exception.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_model/provedores_tracos.h"
#include "nfsew_teste_util.h"

namespace {

using P = TnfseProvedor;

// Gives the text of the EZAVaDFeException that f raises, or "<nada>" when f returns normally, so a
// missing exception shows up as a failed text comparison. Any other exception type passes through
// and fails the test by itself.
std::string MensagemDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZAVaDFeException& e) {
    return e.what();
  }
  return "<nada>";
}

TEST(NFSeWTest, SameLayoutKeepsTheWriterAnotherReplacesIt) {
  TNFSe nfse;
  TNFSeW w(&nfse);
  EXPECT_EQ(w.LayOutXML(), TLayOutXML::loNone);
  EXPECT_EQ(w.NFSeWClass().NFSe, nullptr);  // the base writer of Clear stays unbound

  w.SetLayOutXML(TLayOutXML::loABRASFv2);
  // Kept for comparing addresses: setting the same layout again must leave this very object in
  // place. It is not used after the change to loABRASFv1, which replaces the writer it points to.
  TNFSeWClass* primeiro = &w.NFSeWClass();
  EXPECT_EQ(primeiro->ClassName(), "TNFSeW_ABRASFv2");
  EXPECT_EQ(primeiro->NFSe, &nfse);
  // The prefix serves as a mark. It must survive the second loABRASFv2 call and be gone from the
  // new writer of loABRASFv1, which starts from its defaults.
  primeiro->Prefixo4 = "ns3:";
  w.SetLayOutXML(TLayOutXML::loABRASFv2);
  EXPECT_EQ(&w.NFSeWClass(), primeiro);
  EXPECT_EQ(w.NFSeWClass().Prefixo4, "ns3:");

  w.SetLayOutXML(TLayOutXML::loABRASFv1);
  EXPECT_EQ(w.NFSeWClass().ClassName(), "TNFSeW_ABRASFv1");
  EXPECT_EQ(w.NFSeWClass().Prefixo4, "");

  w.Clear();
  EXPECT_EQ(w.LayOutXML(), TLayOutXML::loNone);
  EXPECT_EQ(w.NFSeWClass().ClassName(), "TNFSeWClass");
}

// No layout is chosen here, so the values read are those of the plain base writer before
// Configurar touches it.
TEST(NFSeWTest, BaseWriterDefaults) {
  TNFSe nfse;
  TNFSeW w(&nfse);
  const TNFSeWClass& e = w.NFSeWClass();
  EXPECT_EQ(e.Provedor, P::proNenhum);
  EXPECT_EQ(e.VersaoNFSe, TVersaoNFSe::ve100);
  EXPECT_EQ(e.QuebradeLinha, ";");
  EXPECT_EQ(e.VersaoDados, "1.0");
  EXPECT_EQ(e.Ambiente, TDFeTipoAmbiente::taProducao);
  EXPECT_EQ(e.Gerador.IgnorarTagNivel, "|?xml version|NFSe xmlns|infNFSe versao|obsCont|obsFisco|");
  EXPECT_TRUE(e.Opcoes.AjustarTagNro);
  EXPECT_FALSE(e.Opcoes.NormatizarMunicipios);
  EXPECT_EQ(e.Opcoes.GerarTagAssinatura, TnfseTagAssinatura::taSomenteSeAssinada);
  EXPECT_FALSE(e.Opcoes.ValidarInscricoes);
  EXPECT_FALSE(e.Opcoes.ValidarListaServicos);
}

TEST(NFSeWTest, LayoutsWithoutWriterRaiseNotImplemented) {
  TNFSe nfse;
  TNFSeW w(&nfse);
  EXPECT_EQ(MensagemDe([&] { w.GerarXml(); }), "TNFSeWClass.GerarXml, não implementado");
  EXPECT_EQ(MensagemDe([&] { w.NFSeWClass().ObterNomeArquivo(); }),
            "TNFSeWClass.ObterNomeArquivo, não implementado");
  // Setting a layout that has no writer of its own succeeds; the message still carries the base
  // class name, and the failure comes only at generation.
  w.SetLayOutXML(TLayOutXML::loElotech);
  EXPECT_EQ(MensagemDe([&] { w.GerarXml(); }), "TNFSeWClass.GerarXml, não implementado");
}

// The namespace declaration on the root, through the version 2 writer of a
// provider that keeps DefTipos (proABRASFv2).
TEST(NFSeWTest, NamespaceAttribute) {
  struct Caso {
    const char* url;
    const char* defTipos;
    const char* prefixo;
    const char* atributo;
  } casos[] = {
      {"http://x.gov/", "tipos.xsd", "", " xmlns=\"http://x.gov/tipos.xsd\""},
      {"http://x.gov", "tipos.xsd", "", " xmlns=\"http://x.gov/tipos.xsd\""},
      {"http://x.gov", "", "", " xmlns=\"http://x.gov\""},
      {"http://x.gov", "", "ns3:", " xmlns:ns3=\"http://x.gov\""},
      {"http://x.gov", "", "   ", " xmlns=\"http://x.gov\""},
      {"http://x.gov?a=1&b=2", "", "", " xmlns=\"http://x.gov?a=1&amp;b=2\""},
  };
  for (const Caso& c : casos) {
    TNFSe nfse;
    NFSeWTeste::PreencherRps(nfse);
    TNFSeW w(&nfse);
    NFSeWTeste::TConfig cfg;
    cfg.URL = c.url;
    cfg.DefTipos = c.defTipos;
    NFSeWTeste::Configurar(w, cfg);
    // Set after Configurar, which would otherwise overwrite it with the empty Prefixo4 of cfg.
    w.NFSeWClass().Prefixo4 = c.prefixo;
    w.GerarXml();
    EXPECT_EQ(w.NFSeWClass().Atributo, c.atributo) << c.url << " " << c.defTipos;
    // The writer keeps its changed DefTipos; the caller sets it again before
    // every generation, and the attribute is then built afresh.
    w.NFSeWClass().DefTipos = c.defTipos;
    w.GerarXml();
    EXPECT_EQ(w.NFSeWClass().Atributo, c.atributo);
  }
}

TEST(NFSeWTest, FileNameIsTheIdentifiersDigits) {
  TNFSe nfse;
  NFSeWTeste::PreencherRps(nfse);
  TNFSeW w(&nfse);
  for (TLayOutXML layout : {TLayOutXML::loABRASFv1, TLayOutXML::loABRASFv2}) {
    w.SetLayOutXML(layout);
    // Letters and the hyphen are dropped wherever they stand, leaving 123. The name comes straight
    // from the record, with no generation before it.
    nfse.InfID.ID = "rps-12A3";
    EXPECT_EQ(w.NFSeWClass().ObterNomeArquivo(), "123.xml");
  }
}

TEST(NFSeWTest, SettingsChecks) {
  EXPECT_TRUE(TNFSeWClass::PrefixoValido(""));
  EXPECT_TRUE(TNFSeWClass::PrefixoValido("ns3:"));
  EXPECT_TRUE(TNFSeWClass::PrefixoValido("tipos_1.a-b:"));
  // Bad forms: no final colon, nothing before it, a leading digit, a second colon, blanks inside
  // or in front, and markup characters.
  for (const char* ruim : {"ns3", ":", "3ns:", "ns:x:", "n s:", " ns3:", "ns\">:", "<a:"})
    EXPECT_FALSE(TNFSeWClass::PrefixoValido(ruim)) << ruim;
  EXPECT_TRUE(TNFSeWClass::IdentificadorValido(""));
  EXPECT_TRUE(TNFSeWClass::IdentificadorValido("Id"));
  for (const char* ruim : {"I d", "x=\"1\"", "ns:Id", "1d"})
    EXPECT_FALSE(TNFSeWClass::IdentificadorValido(ruim)) << ruim;
  EXPECT_NO_THROW(TNFSeWClass::ValidarConfiguracao("ns2:", "", "Id"));
  // The second argument is reported as Prefixo4 and the third as Identificador, with the refused
  // value in quotes.
  EXPECT_EQ(MensagemDe([] { TNFSeWClass::ValidarConfiguracao("", "ns4", "Id"); }),
            "Configuração inválida do provedor: Prefixo4 \"ns4\"");
  EXPECT_EQ(MensagemDe([] { TNFSeWClass::ValidarConfiguracao("", "", "Id x"); }),
            "Configuração inválida do provedor: Identificador \"Id x\"");
}

// A writer's set names only providers of its own layout.
TEST(NFSeWTest, ProviderSetsAgreeWithTheLayoutMap) {
  // Walks the enumeration by number from 0 to Count - 1, so a provider added to it is checked
  // without a change here.
  for (int i = 0; i < TNFSeEnumInfo<TnfseProvedor>::Count; ++i) {
    const auto p = static_cast<TnfseProvedor>(i);
    if (Traco::V1ValoresObrigatorios.Contem(p) ||
        Traco::V1AliquotaTaxa.Contem(p)) {
      EXPECT_EQ(NFSeConversao::ProvedorParaLayOutXML(p), TLayOutXML::loABRASFv1) << i;
    }
    // A separate test, not an else: a provider named in both a V1 and a V2 set has only one layout
    // and so fails one of the two.
    if (Traco::V2AliquotaDe2Opcional.Contem(p) ||
        Traco::V2TomadorServico.Contem(p)) {
      EXPECT_EQ(NFSeConversao::ProvedorParaLayOutXML(p), TLayOutXML::loABRASFv2) << i;
    }
  }
}

}  // namespace
