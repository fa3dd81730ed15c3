#pragma once
// The request-message generator: the data part (the content of the request's
// root element) of every web-service request in the configured provider's
// form. One object serves one request: the caller fills the properties, calls
// one Gera_DadosMsg method and takes the text and IdLote.
//
// Every value written into a message is escaped, raw elements and attribute
// values included; only the RPS texts of Notas (the system's own, possibly
// signed, XML) go in as they are, less any XML declaration (one is allowed
// only at the start of a document, so a batch embedding it would not parse). Credentials (UserWeb, SenhaWeb,
// FraseSecreta, ChaveAcessoPrefeitura, HashIdent) go into the messages the
// providers ask for, but no alert line ever repeats their values.
#include <functional>
#include <string>
#include <string_view>

#include "dfe/base/gerador.h"
#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

class TNFSeG {
 public:
  TNFSeG() = default;
  TNFSeG(const TNFSeG&) = delete;
  TNFSeG& operator=(const TNFSeG&) = delete;

  TGerador& Gerador() { return FGerador; }

  TnfseProvedor Provedor = kSemProvedor;
  TVersaoNFSe VersaoNFSe = TVersaoNFSe::ve100;
  std::string Prefixo3;
  std::string Prefixo4;
  std::string Identificador;
  std::string NameSpaceDad;
  std::string VersaoDados;
  std::string NumeroLote;
  // The setters keep the digits only.
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(std::string_view valor);
  std::string IM;
  int QtdeNotas = 0;
  std::string Notas;
  std::string Protocolo;
  std::string FraseSecreta;
  std::string RazaoSocial;
  std::string NumeroRps;
  std::string SerieRps;
  std::string TipoRps;
  TDateTime DataInicial = 0;
  TDateTime DataFinal = 0;
  std::string NumeroNFSe;
  std::string SerieNFSe;
  int Pagina = 0;
  const std::string& CNPJTomador() const { return FCNPJTomador; }
  void SetCNPJTomador(std::string_view valor);
  std::string IMTomador;
  const std::string& CNPJInter() const { return FCNPJInter; }
  void SetCNPJInter(std::string_view valor);
  std::string IMInter;
  std::string NomeInter;
  int CodMunicipio = 0;
  int CodMunicipioTOM = 0;
  std::string CodigoCanc;
  std::string MotivoCanc;
  std::string VersaoXML;
  bool Transacao = false;
  std::string SeriePrestacao;  // carried; no message reads it
  Currency ValorTotalServicos;
  Currency ValorTotalDeducoes;
  std::string UserWeb;
  std::string SenhaWeb;
  std::string TipoTributacao;  // carried; no message reads it
  int QtdTributos = 0;
  Currency ValorNota;
  Currency AliquotaSN;
  Currency AliquotaIss;  // carried; no message reads it
  Currency ValorIss;
  Currency ValorIssRetido;
  Currency ValorTotalTributos;
  TDateTime DataOptanteSimples = 0;
  TnfseExigibilidadeISS ExigibilidadeISS = TnfseExigibilidadeISS::exiExigivel;
  TnfseRegimeEspecialTributacao RegimeEspecialTributacao =
      TnfseRegimeEspecialTributacao::retNenhum;  // carried; no message reads it
  TnfseSimNao OptanteSimples = TnfseSimNao::snSim;
  std::string ChaveAcessoPrefeitura;
  std::string CodVerificacaoRPS;
  // The access key the provider gave the NFS-e being cancelled.
  std::string ChaveNFSe;
  const std::string& CNPJPrefeitura() const { return FCNPJPrefeitura; }
  void SetCNPJPrefeitura(std::string_view valor);
  std::string AssinaturaCan;
  std::string HashIdent;
  // The cancellation's identifier; the issuer's CNPJ in it is written with
  // its digits only, so that it stays an XML name.
  std::string IdCanc;
  // The namespace that the Infisc batch binds to the prefix "ws"; the
  // provider's settings give it.
  std::string NameSpaceWs;

  // Outputs of every message.
  bool PossuiAlertas = false;
  std::string IdLote;

  // The clock of the messages that carry the current date or time.
  std::function<TDateTime()> Agora;

  std::string Gera_DadosMsgEnviarLote();
  std::string Gera_DadosMsgEnviarSincrono();
  std::string Gera_DadosMsgGerarNFSe();
  std::string Gera_DadosMsgCancelarNFSe();
  std::string Gera_DadosMsgSubstituirNFSe();
  std::string Gera_DadosMsgConsSitLote();
  std::string Gera_DadosMsgConsLote();
  std::string Gera_DadosMsgAbrirSessao();
  std::string Gera_DadosMsgFecharSessao();
  std::string Gera_DadosMsgConsNFSeRPS();
  std::string Gera_DadosMsgConsNFSe();

  // The entity number that the Equiplano provider gives a municipality; ""
  // for a code outside its table.
  static std::string ObterIdEntidade(int codigoIBGE);

 private:
  // Attribute texts and IdLote, computed anew at the start of every message.
  void PrepararAtributos();
  // PrepararAtributos and an empty document (the alert list is kept).
  void Iniciar();
  // The document as the result, with PossuiAlertas.
  std::string Concluir();
  TDateTime Hoje() const;

  // The forms shared by several messages (nfse_gerador_msg.cpp).
  void GerarCPFCNPJ(std::string_view valor, bool agrupado, bool grupoCnpj = false);
  void GerarIdentificacaoEquiplano();
  void GerarCredenciaisSigep();
  void GerarCabecalhoSP();
  void GerarLoginCONAM();
  void GerarExecucaoAssessorPublico(std::string_view operacao, std::string_view webxml);
  // Cabecalho of IssDSF/CTA/Siat with TokenEnvio, CodCidade and the sender.
  void GerarCabecalhoDSFInicio();
  // IdentificacaoRequerente: the issuer's document and registration, the
  // password and whether the request is a test.
  void GerarIdentificacaoRequerente();
  // "<Lote" + FaIdentificador + ">" + Notas + "</Lote>".
  void GerarLoteDSF();
  // "<" + prefix + "ListaRps>" + Notas + "</" + prefix + "ListaRps>".
  void GerarListaRps();
  // A complete element whose value is escaped, with the current prefix on
  // both tags.
  void wElementoBruto(std::string_view tag, std::string_view valor);
  // A field holding a credential: no alert line repeats its value.
  void wCampoCredencial(TDFeTipoCampo tipo, std::string_view ID, std::string_view TAG,
                        int16_t min, int16_t max, int16_t ocorrencias, const TDFeVariante& valor,
                        std::string_view atributo = {});
  // Governa's batch and cancellation group: registration, version, access
  // key and the caller's text.
  void GerarLoteGoverna(std::string_view grupo);
  // NumeroLote, Cnpj, InscricaoMunicipal, QuantidadeRps, ListaRps and the end
  // of LoteRps.
  void GerarCorpoLoteCnpj();
  // CONAM's protocol queries: the protocol, then the Login block.
  void GerarConsultaProtocoloCONAM(std::string_view raiz);
  // EL's requests: the issuer's document, then one element of the request.
  void GerarIdentificacaoEL(std::string_view tag, int16_t max, std::string_view valor);
  // The batch text of Gera_DadosMsgEnviarLote without the frame.
  void GerarEnviarLote();
  // The batch forms of GerarEnviarLote, one per form of the provider catalogue.
  void EnviarLotePadrao();
  void EnviarLoteDSF();
  void EnviarLoteEquiplano();
  void EnviarLoteAgili();
  void EnviarLoteEL();
  void EnviarLoteInfisc();
  void EnviarLoteNFSeBrasil();
  void EnviarLoteCONAM();
  void EnviarLoteGoverna();
  void EnviarLoteSP();
  void EnviarLoteSoNotas();
  void EnviarLoteLoteRpsPrestador();
  void EnviarLoteAssessorPublico();
  void EnviarLoteGeisWeb();
  // The provider's cancellation form, before its envelope.
  void GerarCancelamentoPasso1();
  // The cancellation in its envelope, as the cancellation and the
  // substitution share it.
  std::string GerarPedidoCancelamento();
  // usuario, pass, prf, usr, ctr and tipo of the WebFisco requests.
  void GerarIdentificacaoWebFisco();
  // The Prestador group of the default query forms: ProTecnos' RazaoSocial
  // when `razaoSocial`, ISSDigital's password and phrase when `senhas`.
  void GerarPrestadorConsulta(bool agrupado, bool razaoSocial, std::string_view idIM,
                              bool senhas);

  TGerador FGerador;
  std::string FCNPJ, FCNPJTomador, FCNPJInter, FCNPJPrefeitura;
  // The CNPJ as SetCNPJ got it, to find it in IdCanc.
  std::string FCNPJInformado;
  // IdCanc with the CNPJ in digits, computed with the attribute texts.
  std::string FIdCanc;
  std::string FaVersao, FaIdentificador, FaIdentificadorCanc, FaNameSpace;
};
