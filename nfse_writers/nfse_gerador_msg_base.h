#pragma once
// What every message of the request-message generator shares: the inputs the
// caller fills, the outputs, the attribute texts and IdLote computed at the
// start of each message, and the blocks that several forms write. TNFSeG
// (nfse_gerador_msg.h) holds it, and the operations' messages are functions
// over it (nfse_gerador_msg_<operation>.cpp; nfse_gerador_msg.cpp lists them).
#include <functional>
#include <string>
#include <string_view>

#include "dfe/base/gerador.h"
#include "helpers/core_types.h"
#include "nfse_model/nfse_tipos.h"

class TNFSeGBase {
 public:
  TNFSeGBase() = default;
  TNFSeGBase(const TNFSeGBase&) = delete;
  TNFSeGBase& operator=(const TNFSeGBase&) = delete;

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

  // The entity number that the Equiplano provider gives a municipality; ""
  // for a code outside its table.
  static std::string ObterIdEntidade(int codigoIBGE);

  // What follows is the messages' own: the functions that write them use it,
  // the callers keep to the inputs and outputs above.

  // Attribute texts and IdLote, computed anew at the start of every message.
  void PrepararAtributos();
  // PrepararAtributos and an empty document (the alert list is kept).
  void Iniciar();
  // The document as the result, with PossuiAlertas.
  std::string Concluir();
  TDateTime Hoje() const;

  // The blocks shared by several messages.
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
  // usuario, pass, prf, usr, ctr and tipo of the WebFisco requests.
  void GerarIdentificacaoWebFisco();

  TGerador FGerador;
  std::string FCNPJ, FCNPJTomador, FCNPJInter, FCNPJPrefeitura;
  // The CNPJ as SetCNPJ got it, to find it in IdCanc.
  std::string FCNPJInformado;
  // IdCanc with the CNPJ in digits, computed with the attribute texts.
  std::string FIdCanc;
  std::string FaVersao, FaIdentificador, FaIdentificadorCanc, FaNameSpace;

 protected:
  ~TNFSeGBase() = default;
};
