// The reader front: which path a text takes, how the provider is found
// through "Cidades.ini", the shared service-item step and the parts that
// every NFS-e layout shares.
#include "nfse_readers/nfser.h"

#include <gtest/gtest.h>

#include "helpers/win1252.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "nfse_readers/tests/suporte/nfse_despejo_base.h"
#include "testing/temp_folder.h"

namespace {

using P = TnfseProvedor;
using tv::testing::TTempFolder;

// Outcome seen by CaminhoTomado. Nenhum covers both a text without a known marker and the texts
// that go to a reader called by its own marker, since neither leaves a trace of the other two
// paths.
enum class TCaminho { NFSe, Rps, Nenhum };

struct TCasoMarcador {
  const char* texto;
  TCaminho caminho;
};

// Giap has no RPS or NFS-e reader of its own here, so each path shows only
// in what it sets: both set the layout, only the NFS-e path the defaults.
TCaminho CaminhoTomado(const std::string& texto) {
  // The path is inferred from side effects, so record and reader must be fresh for each text; a
  // layout or Producao left by an earlier case would be taken for this one's result.
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proGiap;
  // snNao acts as a tracer: it reaches nfse.Producao only when the NFS-e path copies the reader's
  // defaults into the record.
  r.Producao = TnfseSimNao::snNao;
  r.Leitor.Arquivo = texto;
  // The SMARAPD and Giap readers, called by their own markers, read these
  // texts; every other path finds no reader for proGiap's layout.
  const bool proprio = texto.find("<nfdok") != std::string::npos ||
                       texto.find("<notaFiscal") != std::string::npos;
  // A non-fatal check, so a wrong return value is reported with its text and the path is still
  // worked out below.
  EXPECT_EQ(r.LerXml(), proprio) << texto;
  // Producao has to be tested before the layout. The NFS-e path sets both, so with the two checks
  // swapped "<Nfse>" would come out as Rps.
  if (nfse.Producao == TnfseSimNao::snNao) return TCaminho::NFSe;
  if (r.LayoutXML != TLayOutXML::loNone) return TCaminho::Rps;
  return TCaminho::Nenhum;
}

TEST(NFSeRFrente, CadaMarcadorEscolheSeuCaminho) {
  // Each text is little more than its marker, so the choice can't lean on the content. Look-alike
  // pairs fix the limits: "<Nfse/>" and "<Nfse versao=\"2\">" count as the element,
  // "<NfseSubstituida>" does not. "<infNFSe versao=\"1.1\">" is matched together with its
  // attribute, which is why the bare "<infNFSe>" ends in Nenhum.
  const TCasoMarcador casos[] = {
      {"<Nfse>", TCaminho::NFSe}, {"<Notas>", TCaminho::NFSe}, {"<Nota>", TCaminho::NFSe},
      {"<NFS-e>", TCaminho::NFSe}, {"<nfse>", TCaminho::NFSe}, {"<NumNota>", TCaminho::NFSe},
      {"<ConsultaNFSe>", TCaminho::NFSe}, {"<Reg20Item>", TCaminho::NFSe},
      {"<CompNfse>", TCaminho::NFSe}, {"<NFe>", TCaminho::NFSe},
      {"<notasFiscais>", TCaminho::NFSe}, {"<nfeRpsNotaFiscal>", TCaminho::NFSe},
      {"<infNFSe versao=\"1.1\">", TCaminho::NFSe}, {"<nfs>", TCaminho::NFSe},
      {"<nota>", TCaminho::NFSe}, {"<nota_recebida>", TCaminho::NFSe},
      {"<NotaFiscalRelatorioDTO>", TCaminho::NFSe}, {"x</autenticidade>", TCaminho::NFSe},
      // An answer that holds both an NFS-e and its RPS is an NFS-e.
      {"<CompNfse><Rps></Rps></CompNfse>", TCaminho::NFSe},
      {"<Rps></Rps>", TCaminho::Rps}, {"<rps></rps>", TCaminho::Rps},
      // Markers are element names: a longer name that begins like one is not it.
      {"<Rps><NfseSubstituida>9</NfseSubstituida></Rps>", TCaminho::Rps},
      {"<NfseSubstituida>9</NfseSubstituida>", TCaminho::Nenhum},
      {"<Nfse versao=\"2\">", TCaminho::NFSe}, {"<Nfse/>", TCaminho::NFSe},
      {"<CompNfse\r\n>", TCaminho::NFSe}, {"<nfs:x>", TCaminho::NFSe},
      {"<Rps\txmlns=\"a\">", TCaminho::Rps}, {"<RpsSubstituido/>", TCaminho::Nenhum},
      {"<RPS></RPS>", TCaminho::Rps},
      // Readers of their own, called by their marker; neither is an RPS or NFS-e path.
      {"<nfdok></nfdok>", TCaminho::Nenhum}, {"<notaFiscal></notaFiscal>", TCaminho::Nenhum},
      // Markers are matched with their letter case.
      {"<NOTA>", TCaminho::Nenhum}, {"<infNFSe>", TCaminho::Nenhum},
      {"<Documento/>", TCaminho::Nenhum}, {"", TCaminho::Nenhum},
  };
  for (const TCasoMarcador& c : casos)
    EXPECT_EQ(CaminhoTomado(c.texto), c.caminho) << c.texto;
}

// The text does hold a Numero of 1, so any reading without a marker would show up as the preset
// "77" being overwritten.
TEST(NFSeRFrente, TextoSemMarcadorDeixaORegistroComoEstava) {
  TNFSe nfse;
  nfse.Numero = "77";
  nfse.Servico.Valores.ValorServicos = Currency::FromInt(10);
  // The snapshot is taken after the fields are filled and before the reader gets the record, so
  // comparing the whole dump also catches changes to fields that this test does not name.
  const auto antes = NFSeDespejo::DespejarNFSe(nfse);
  TNFSeR r(&nfse);
  r.Provedor = P::proABRASFv2;
  r.Leitor.Arquivo = "<Documento><Numero>1</Numero></Documento>";
  EXPECT_FALSE(r.LerXml());
  EXPECT_EQ(NFSeDespejo::DespejarNFSe(nfse), antes);
  EXPECT_EQ(r.LayoutXML, TLayOutXML::loNone);
}

// A folder with a "Cidades.ini" in Windows-1252, as the file is maintained.
class NFSeRCidades : public ::testing::Test {
 protected:
  // The sections are municipality codes, each chosen for one case: 3304557 has a provider name
  // that the table lacks, "-1" is the entry for unknown SIAFI codes, and 1100205 is left out on
  // purpose. The tests below depend on these pairs, so changing a provider here changes their
  // expected results.
  void SetUp() override {
    tv::testing::WriteFile(pasta / "Cidades.ini",
                           tv::Utf8ToWin1252("; municípios de teste\r\n"
                                             "[3550308]\r\nNome=São Paulo\r\nProvedor=WebISSv2\r\n"
                                             "[4106902]\r\nProvedor=Ginfes\r\n"
                                             "[5300108]\r\nProvedor=Betha\r\n"
                                             "[3304557]\r\nProvedor=Desconhecido\r\n"
                                             "[-1]\r\nProvedor=ISSNet\r\n"
                                             "[4205407]\r\nProvedor=IPM\r\n"));
  }

  // Runs a full LerXml and returns the provider it settled on. The result of LerXml is ignored,
  // because many of these texts are too bare to matter as documents. Provedor is left unset so
  // that the search runs; conf goes to ProvedorConf, the fallback for when the text leads to no
  // provider.
  P Ler(const std::string& texto, P conf = P::proNenhum) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    r.PathIniCidades = pasta.Path().string();
    r.ProvedorConf = conf;
    r.Leitor.Arquivo = texto;
    r.LerXml();
    return r.Provedor;
  }

  TTempFolder pasta{"nfser_cidades"};
};

// Calls the lookup directly, without a text, so a failure here separates a problem with the file
// or the name table from one in the search steps tested below.
TEST_F(NFSeRCidades, ProvedorDoMunicipio) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.PathIniCidades = pasta.Path().string();
  EXPECT_EQ(r.ProvedorDoMunicipio("3550308"), P::proWebISSv2);
  EXPECT_EQ(r.ProvedorDoMunicipio("4106902"), P::proGINFES);
  // A missing section, a name outside the table and an empty code give none.
  EXPECT_EQ(r.ProvedorDoMunicipio("1100205"), P::proNenhum);
  // The section exists, but "Desconhecido" is no known provider name, so the answer equals that
  // for a missing section.
  EXPECT_EQ(r.ProvedorDoMunicipio("3304557"), P::proNenhum);
  EXPECT_EQ(r.ProvedorDoMunicipio(""), P::proNenhum);
}

// Each text holds just the group under test, so the provider can come from that step alone. Groups
// tried: OrgaoGerador, Servico, PrestadorServico, then the SIAFI code in Cabecalho, and
// ProvedorConf when none of them decides.
TEST_F(NFSeRCidades, PassosDaRps) {
  const std::string org = "<OrgaoGerador><CodigoMunicipio>3550308</CodigoMunicipio></OrgaoGerador>";
  EXPECT_EQ(Ler("<Rps>" + org + "</Rps>"), P::proWebISSv2);
  EXPECT_EQ(Ler("<Rps><Servico><CodigoMunicipio>4106902</CodigoMunicipio></Servico></Rps>"),
            P::proGINFES);
  // An unknown municipality lets the next group decide.
  EXPECT_EQ(Ler("<Rps><OrgaoGerador><CodigoMunicipio>3304557</CodigoMunicipio></OrgaoGerador>"
                "<Servico><CodigoMunicipio>4106902</CodigoMunicipio></Servico></Rps>"),
            P::proGINFES);
  // The code is reduced to its digits before the lookup: "53.00108" becomes 5300108, the Betha
  // section.
  EXPECT_EQ(Ler("<Rps><PrestadorServico><CodigoMunicipio>53.00108</CodigoMunicipio>"
                "</PrestadorServico></Rps>"),
            P::proBetha);
  EXPECT_EQ(Ler("<Rps><PrestadorServico><Cidade>3550308</Cidade></PrestadorServico></Rps>"),
            P::proWebISSv2);
  // SIAFI 9701 is Brasília (5300108); a code outside the table looks up "-1".
  EXPECT_EQ(Ler("<Rps><Cabecalho><CodCidade>9701</CodCidade></Cabecalho></Rps>"), P::proBetha);
  // ISSNet appears only in section "-1", so this result proves that the fallback section was read.
  EXPECT_EQ(Ler("<Rps><Cabecalho><CodCidade>9999</CodCidade></Cabecalho></Rps>"), P::proISSNet);
  // A SIAFI text that is no number names no municipality; the reading goes on.
  EXPECT_EQ(Ler("<Rps><Cabecalho><CodCidade>SP</CodCidade></Cabecalho></Rps>", P::proGINFES),
            P::proGINFES);
  // A header without CodCidade must not count as an unknown code: that would look up "-1" and give
  // ISSNet instead of the configured GINFES.
  EXPECT_EQ(Ler("<Rps><Cabecalho></Cabecalho></Rps>", P::proGINFES), P::proGINFES);
  EXPECT_EQ(Ler("<Rps></Rps>", P::proBetha), P::proBetha);
  EXPECT_EQ(Ler("<Rps></Rps>"), P::proNenhum);
}

// The NFS-e path has its own steps. Besides municipality codes it recognises some layouts by their
// elements, and it also takes the issuer's cMun.
TEST_F(NFSeRCidades, PassosDaNFSe) {
  EXPECT_EQ(Ler("<CompNfse><OrgaoGerador><CodigoMunicipio>3550308</CodigoMunicipio>"
                "</OrgaoGerador></CompNfse>"),
            P::proWebISSv2);
  EXPECT_EQ(Ler("<CompNfse><PrestadorServico><Cidade>4106902</Cidade></PrestadorServico>"
                "</CompNfse>"),
            P::proGINFES);
  // No municipality code is present: numero_nfse together with serie_nfse is enough to settle on
  // IPM.
  EXPECT_EQ(Ler("<nfse><numero_nfse>1</numero_nfse><serie_nfse>1</serie_nfse></nfse>"), P::proIPM);
  // Equiplano has no section in the test file, so this result can only come from the nrNfs
  // element.
  EXPECT_EQ(Ler("<nfs><nrNfs>1</nrNfs></nfs>"), P::proEquiplano);
  EXPECT_EQ(Ler("<CompNfse><Servico><CodigoMunicipio>5300108</CodigoMunicipio></Servico>"
                "</CompNfse>"),
            P::proBetha);
  EXPECT_EQ(Ler("<NFS-e><emit><cMun>4205407</cMun></emit></NFS-e>"), P::proIPM);
  EXPECT_EQ(Ler("<CompNfse></CompNfse>", P::proGINFES), P::proGINFES);
}

TEST_F(NFSeRCidades, ProvedorConfiguradoDispensaOArquivo) {
  // The folder has no "Cidades.ini", and a lookup in such a folder throws. LerXml returning true
  // therefore shows that a preset Provedor skips the search, even though the text carries a
  // municipality code.
  TTempFolder vazia{"nfser_sem_cidades"};
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.PathIniCidades = vazia.Path().string();
  r.Provedor = P::proWebISSv2;
  r.Leitor.Arquivo = "<Rps><OrgaoGerador><CodigoMunicipio>1</CodigoMunicipio></OrgaoGerador></Rps>";
  EXPECT_TRUE(r.LerXml());
}

TEST(NFSeRFrente, SemCidadesIniAProcuraFalhaComOCaminho) {
  TTempFolder vazia{"nfser_sem_cidades"};
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.PathIniCidades = vazia.Path().string();
  r.Leitor.Arquivo = "<Rps><OrgaoGerador><CodigoMunicipio>1</CodigoMunicipio></OrgaoGerador></Rps>";
  // Caught by hand rather than with EXPECT_THROW, because the message matters too: it must name
  // the full path of the file that was sought.
  try {
    r.LerXml();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Arquivo de Parâmetro não encontrado: " +
                               (vazia.Path() / "Cidades.ini").string());
  }
}

struct TCasoItem {
  P provedor;
  const char* grupo;
  const char* item;
};

// The same item is written differently per provider. From "7", which gains the first sub-item 01,
// come "07.01" in the general form, "7.01" for ProTecnos without the leading zero, "701" for
// proAbaco without zero or dot, and "0701" for proRJ without the dot. CodigoServico stands in when
// ItemListaServico is absent, and for proMegaSoft the municipal tax code 1401 wins over item 7.
TEST(NFSeRFrente, ItemDaListaDeServicos) {
  const TCasoItem casos[] = {
      {P::proABRASFv2, "<ItemListaServico>7</ItemListaServico>", "07.01"},
      {P::proABRASFv2, "<ItemListaServico>14.01</ItemListaServico>", "14.01"},
      {P::proABRASFv2, "<ItemListaServico>0107</ItemListaServico>", "01.07"},
      {P::ProTecnos, "<ItemListaServico>7</ItemListaServico>", "7.01"},
      {P::ProTecnos, "<ItemListaServico>14.01</ItemListaServico>", "14.01"},
      {P::proAbaco, "<ItemListaServico>7</ItemListaServico>", "701"},
      {P::proRJ, "<ItemListaServico>7</ItemListaServico>", "0701"},
      {P::proSisPMJP, "<ItemListaServico>14.01</ItemListaServico>", "1401"},
      {P::proABRASFv2, "<CodigoServico>1.05</CodigoServico>", "01.05"},
      {P::proMegaSoft,
       "<ItemListaServico>7</ItemListaServico><CodigoTributacaoMunicipio>1401"
       "</CodigoTributacaoMunicipio>",
       "14.01"},
      // Nothing, or no number, is the first sub-item of item 0.
      {P::proABRASFv2, "", "00.01"},
  };
  for (const TCasoItem& c : casos) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    r.Provedor = c.provedor;
    // Filling Grupo directly takes the place of LerXml: the step reads from the current group, so
    // it can be tested without a marker or a layout.
    r.Leitor.Grupo = std::string("<Servico>") + c.grupo + "</Servico>";
    r.LerItemListaServico();
    EXPECT_EQ(nfse.Servico.ItemListaServico, c.item) << c.grupo;
  }
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proABRASFv2;
  r.Leitor.Grupo = "<Servico><ItemListaServico>1401</ItemListaServico></Servico>";
  r.LerItemListaServico();
  // The same step also fills the description of item 14.01. Only an unaccented fragment is sought,
  // so the check does not hang on the full wording.
  EXPECT_NE(tv::FromAnsi(nfse.Servico.xItemListaServico).find("Lubrifica"), std::string::npos)
      << tv::FromAnsi(nfse.Servico.xItemListaServico);
}

// The reader lives only for this call and fills the caller's record; the returned pointer is that
// same record, which the caller still owns. The result of LerXml is dropped, so callers must check
// the fields.
TNFSe* LerNFSe(TNFSe& nfse, P provedor, const std::string& texto) {
  TNFSeR r(&nfse);
  r.Provedor = provedor;
  r.Leitor.Arquivo = texto;
  r.LerXml();
  return &nfse;
}

TEST(NFSeRFrente, CancelamentoEmBethaSoComData) {
  // CompNfse is left open here; each case appends its own cancellation group and the closing tag.
  const std::string nfse = "<CompNfse><Nfse><InfNfse><Numero>5</Numero></InfNfse></Nfse>";
  TNFSe semData;
  LerNFSe(semData, P::proBetha,
          nfse + "<NfseCancelamento><CodigoCancelamento>2</CodigoCancelamento>"
                 "</NfseCancelamento></CompNfse>");
  // The cancellation code is still stored, but without a date the note stays normal.
  EXPECT_EQ(semData.Cancelada, TnfseSimNao::snNao);
  EXPECT_EQ(semData.Status, TnfseStatusRPS::srNormal);
  EXPECT_EQ(semData.NfseCancelamento.Pedido.CodigoCancelamento, "2");

  TNFSe comData;
  LerNFSe(comData, P::proBetha,
          nfse + "<NfseCancelamento><DataHora>2024-05-20T08:00:00</DataHora>"
                 "</NfseCancelamento></CompNfse>");
  EXPECT_EQ(comData.Cancelada, TnfseSimNao::snSim);
  EXPECT_EQ(comData.Status, TnfseStatusRPS::srCancelado);

  // Another layout takes the date from DataHoraCancelamento inside CancelamentoNfse, and the
  // number of the replacing note from NfseSubstituicao in the same answer.
  TNFSe outro;
  LerNFSe(outro, P::proABRASFv2,
          nfse + "<CancelamentoNfse><DataHoraCancelamento>2024-05-20T08:00:00"
                 "</DataHoraCancelamento></CancelamentoNfse><NfseSubstituicao>"
                 "<NfseSubstituidora>9</NfseSubstituidora></NfseSubstituicao></CompNfse>");
  EXPECT_EQ(outro.Cancelada, TnfseSimNao::snSim);
  EXPECT_EQ(NFSeDespejo::DataHora(outro.NfseCancelamento.DataHora), "2024-05-20 08:00:00");
  EXPECT_EQ(outro.NfseSubstituidora, "9");
}

// LerXml returns false for want of a layout reader, yet the fields common to the NFS-e layouts
// have been filled by then and are kept.
TEST(NFSeRFrente, LayoutSemLeitorGuardaAParteComum) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  r.Provedor = P::proGiap;
  r.Producao = TnfseSimNao::snNao;
  r.Leitor.Arquivo =
      "<Nfse><InfNfse Id=\"N1\"><Numero>12</Numero><CodigoVerificacao>AB-1</CodigoVerificacao>"
      "<DataEmissao>2024-05-17T10:30:15</DataEmissao><DataEmissaoRps>0000-00-00</DataEmissaoRps>"
      "<NfseSubstituta>3</NfseSubstituta></InfNfse></Nfse>";
  EXPECT_FALSE(r.LerXml());
  // The whole list of changes is compared, so an extra changed field fails as well. The zero
  // DataEmissaoRps has no line here, which shows that such a date leaves its field untouched, and
  // NfseSubstituta ends up in NfseSubstituida.
  EXPECT_EQ(NFSeDespejo::Juntar(NFSeDespejo::DespejarAlteracoes(nfse)),
            "CodigoVerificacao=AB-1\n"
            "DataEmissao=2024-05-17 10:30:15\n"
            "InfID.ID=N1\n"
            // An absent code takes what its conversion gives for "".
            "NaturezaOperacao=no0\n"
            "NfseSubstituida=3\n"
            "Numero=12\n"
            "Producao=snNao\n");
}

}  // namespace

namespace {

// The identifier may be written Id or id, in double or single quotes, but only on the InfNfse tag
// itself. In the last case the first Id in the text is "D9" on an inner element, so a plain search
// for the attribute would wrongly return it.
TEST(NFSeRFrente, IdentificadorEDaPropriaInfNfse) {
  struct {
    const char* inf;
    const char* id;
  } casos[] = {
      {"<InfNfse Id=\"A1\">", "A1"},
      {"<InfNfse id='b2'>", "b2"},
      // An Id further inside belongs to another element.
      {"<InfNfse><InfDeclaracaoPrestacaoServico Id=\"D9\"/>", ""},
  };
  for (const auto& c : casos) {
    TNFSe nfse;
    TNFSeR r(&nfse);
    // With no layout reader for proGiap, the identifier can come only from the shared step.
    r.Provedor = P::proGiap;
    r.Leitor.Arquivo = std::string("<Nfse>") + c.inf + "<Numero>1</Numero></InfNfse></Nfse>";
    r.LerXml();
    EXPECT_EQ(nfse.InfID.ID, c.id) << c.inf;
  }
}

}  // namespace
