#pragma once
// The certificate dialog: the user picks the company's certificate and the
// cryptographic back-ends, and the dialog keeps the choice in the
// [Certificado] section of "Pomerix.ini", where every later call finds it.
// It goes through the user interface layer (platform/ui): the shared
// library shows it in a GTK window where a desktop is present (its module,
// loaded by pomerix_janela.cpp), a host without one gets it cancelled, and
// tests script it.
#include <cstddef>
#include <string>

#include "helpers/core_types.h"
#include "platform/ui/formulario.h"

class TDadosCertificado;

struct TEscolhaCertificado {
  bool Cancelado = true;
  std::string NumeroSerie, Validade;
};

class TFrmCertificado {
 public:
  struct TDefinicaoControle {
    const char* Nome;
    const char* Tipo;
    int Esquerda, Topo, Largura, Altura;
    const char* Texto;
  };
  static const TDefinicaoControle kControles[];
  static const size_t kControlesCount;
  // What a back-end list's value means on this system, shown beside its name.
  struct TSignificado {
    const char* Lista;
    const char* Valor;
    const char* Texto;
  };
  static const TSignificado kSignificados[];
  static const size_t kSignificadosCount;

  // A line of the store's list as of `agora`: serial, holder, CNPJ or CPF,
  // expiry, and a mark when it is not valid at that moment.
  static std::string LinhaDaLista(const TDadosCertificado& dados, TDateTime agora);

  // `pasta`: the folder of "Pomerix.ini".
  explicit TFrmCertificado(std::string pasta);
  TFrmCertificado(const TFrmCertificado&) = delete;
  TFrmCertificado& operator=(const TFrmCertificado&) = delete;

  tv::ui::TFormulario& Formulario() { return FForm; }

  // Shows the dialog modally, then reads back what it stored: the choice,
  // or a cancellation (both texts empty). Only one dialog may be open at a
  // time; a second call meanwhile raises.
  static TEscolhaCertificado Executar(const std::string& pasta);

 private:
  void FormCreate();
  void FormShow();
  void BtnOKClick();
  void BtnCancelClick();
  void tBtnCertificadoClick();

  std::string FArquivoIni;
  tv::ui::TFormulario FForm;
  bool FPodeFechar = false;
};
