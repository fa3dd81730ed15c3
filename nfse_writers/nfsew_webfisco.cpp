// The WebFisco RPS: 129 parameters in the provider's order, each with
// xsi:type="xsd:string", empty ones with start and end tag.
#include "nfse_writers/nfsew_webfisco.h"

#include "helpers/date_time.h"
#include "helpers/number_format.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_writers/nfsew_apoio.h"
#include "nfse_writers/nfsew_webfisco_parametros.h"
#include "platform/ini/ini_file.h"

using namespace NFSeEscrita;
using NFSeWebFisco::TFonte;
using NFSeWebFisco::TParametro;

namespace {

constexpr std::string_view kTipoTexto = "xsi:type=\"xsd:string\"";

// All four fields are overwritten on each call, so a key missing from the section also clears a
// value read earlier.
void LerCredencial(const TIniFile& ini, std::string_view secao, TCredencialTesteWebFisco& c) {
  c.Usuario = ini.ReadString(secao, "Usuario", "");
  c.Senha = ini.ReadString(secao, "Senha", "");
  c.CNPJPrefeitura = ini.ReadString(secao, "CNPJPrefeitura", "");
  c.CNPJ = ini.ReadString(secao, "CNPJ", "");
}

}  // namespace

void TNFSeW_WebFisco::LerCredenciaisTeste(const TIniFile& provedor) {
  LerCredencial(provedor, "TesteSimplesNacional", TesteSimplesNacional);
  LerCredencial(provedor, "TesteDemais", TesteDemais);
}

// The test credentials must have been loaded by LerCredenciaisTeste before this call when Ambiente
// is taHomologacao; otherwise the credential parameters go out empty.
bool TNFSeW_WebFisco::GerarXml() {
  IniciarDocumento();
  Gerador.Prefixo = Prefixo4;
  DefTipos = ServicoEnviar;
  GerarEnvNfe();
  return SemAlertas();
}

void TNFSeW_WebFisco::GerarEnvNfe() {
  TGerador& g = Gerador;
  const TNFSe& n = *NFSe;
  const TValores& v = n.Servico.Valores;
  // Anything but an explicit snSim counts as outside the Simples Nacional, both for the choice of
  // test credentials and for the rules below.
  const bool simples = n.OptanteSimplesNacional == TnfseSimNao::snSim;
  const bool teste = Ambiente == TDFeTipoAmbiente::taHomologacao;
  const TCredencialTesteWebFisco& credTeste = simples ? TesteSimplesNacional : TesteDemais;
  // An RPS without items has no first item: its value and text are written
  // empty, with the alert of the required text, instead of ending the run.
  const TItemServicoCollectionItem* primeiro =
      n.Servico.ItemServico.Count() > 0 ? n.Servico.ItemServico[0] : nullptr;

  // Must be off before the first parameter, so that an empty one keeps its start and end tag.
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.wGrupo("EnvNfe");
  // The table gives the order of the elements, and Fonte tells where each value comes from. Names
  // under Credencial and Regra are matched by the chains below, so a new table entry of either
  // kind needs its own branch.
  for (const TParametro& p : NFSeWebFisco::kParametros) {
    TDFeVariante valor;
    bool credencial = false;
    switch (p.Fonte) {
      case TFonte::Vazio: valor = ""; break;
      case TFonte::Zero: valor = Currency(); break;
      case TFonte::Registro: valor = p.Leitura(n); break;
      case TFonte::Credencial:
        credencial = true;
        // Usuario is text in the test set but a number in the issuer's data, so both sides are
        // wrapped to give the conditional one type. The last branch serves any name not tested
        // before it, with the CNPJ.
        if (p.Nome == "usuario")
          valor = teste ? TDFeVariante(credTeste.Usuario) : TDFeVariante(n.Prestador.Usuario);
        else if (p.Nome == "pass")
          valor = teste ? credTeste.Senha : n.Prestador.Senha;
        else if (p.Nome == "prf")
          valor = teste ? credTeste.CNPJPrefeitura : n.Prestador.CNPJ_Prefeitura;
        else
          valor = teste ? credTeste.CNPJ : n.Prestador.Cnpj;
        break;
      case TFonte::Regra:
        if (p.Nome == "val1") {
          valor = primeiro ? primeiro->ValorUnitario : Currency();
        } else if (p.Nome == "txt") {
          valor = primeiro ? primeiro->Descricao : std::string();
        } else if (p.Nome == "loc") {
          // The two municipality codes are compared as text. Issuer code 1234567 and incidence
          // 1234567 give "0000"; with any difference the service's own municipality code is
          // written.
          valor = n.PrestadorServico.Endereco.CodigoMunicipio ==
                          tv::IntToStr(n.Servico.MunicipioIncidencia)
                      ? std::string("0000")
                      : n.Servico.CodigoMunicipio;
        } else if (p.Nome == "ret") {
          // Only stRetencao gives "SIM"; a substitution is written as "NAO".
          valor = v.IssRetido == TnfseSituacaoTributaria::stRetencao ? "SIM" : "NAO";
        } else if (p.Nome == "sssrecbr") {
          // Gross revenue and, below, the start date are given only for the Simples Nacional;
          // other issuers send zero and a single blank.
          valor = simples ? n.Prestador.ValorReceitaBruta : Currency();
        } else if (p.Nome == "ssdtini") {
          // The user's date separator, as the provider's clients send it.
          valor = simples ? tv::FormatDateTime("dd/mm/yyyy", n.Prestador.DataInicioAtividade)
                          : std::string(" ");
        }
        break;
    }
    // The number of alerts before the field is kept, so that the masking below can tell the alerts
    // this credential raised from the earlier ones.
    const size_t alertas = g.ListaDeAlertas.size();
    g.wCampo(p.Tipo, "", p.Nome, 1, p.Max, 1, valor, {}, true, kTipoTexto);
    if (credencial) MascararCredencial(g, alertas, valor.AsString());
  }
  g.wGrupo("/EnvNfe");
}
