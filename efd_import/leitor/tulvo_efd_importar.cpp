#include "efd_import/leitor/tulvo_efd_importar.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "efd_import/leitor/c100_adiados.h"
#include "efd_import/leitor/c100_conferencia.h"
#include "efd_import/leitor/tulvo_efd_blocos.h"
#include "efd_import/leitor/tulvo_efd_leitor.h"
#include "helpers/date_time.h"
#include "helpers/fila_ordenada.h"
#include "helpers/format_settings.h"
#include "helpers/zava_util.h"
#include "sped_model/entidades/sped_entities.h"

namespace {

struct TFecharArquivo {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

TTulvoSpedFiscalImportar::TTulvoSpedFiscalImportar() = default;
TTulvoSpedFiscalImportar::~TTulvoSpedFiscalImportar() = default;

std::unique_ptr<Tsped_fiscal> TTulvoSpedFiscalImportar::Liberar() { return std::move(FSped); }

void TTulvoSpedFiscalImportar::Mostrar(std::string_view texto) {
  if (texto == FUltimoTexto) return;
  FUltimoTexto.assign(texto);
  if (Progresso) Progresso(texto);
}

void TTulvoSpedFiscalImportar::ExecutarImportador(TTulvoSpedFiscalImportar_Base& importador,
                                                  const TDelimitador& campos) {
  importador.sped_fiscal = FSped.get();
  importador.AnalisaRegistro(campos);
}

namespace {

// Four letters or digits, as every record code of the layout.
bool CodigoDeRegistro(std::string_view reg) {
  if (reg.size() != 4) return false;
  for (char c : reg)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// Before a 0000 is read: a file of another bookkeeping, or of a layout the
// program does not read, is refused at once, before any work is done on it.
void Conferir0000(const TDelimitador& campos) {
  const auto item = [&](int i) { return i < campos.Count() ? campos.Item(i) : std::string_view{}; };
  const auto data = [&](int i) {
    const std::string_view s = item(i);
    return s.size() == 8 && ZAVaUtil::TextoNumerico(s);
  };
  // The contributions' 0000 holds its period in its 6th and 7th items, where
  // this one's holds NOME and CNPJ (and its own period in the 4th and 5th).
  if (!data(4) && data(6) && data(7))
    throw Exception(
        "O arquivo é uma EFD-Contribuições (PIS/Pasep e Cofins), não uma EFD ICMS/IPI: o programa lê "
        "somente a EFD ICMS/IPI.");
  const std::string_view versao = item(2);
  if (!TulvoEFDRegistros::LeiauteConhecido(versao))
    throw Exception(TulvoEFDRegistros::LeiauteDesconhecido(TextoUtf8Curto(versao, campos.Ansi(), 20)));
}

// What follows a 9999 line: only line ends and padding, the 0000 of the
// file's next part (then in `l`, after `brancas` blank lines), or something
// else (a signature).
enum class TAposFim { Nada, OutraParte, Conteudo, Assinatura };
TAposFim AposFim(TLeitorLinhasEFD& leitor, std::string_view& l, int64_t& brancas) {
  try {
    for (; leitor.Proxima(l); ++brancas) {
      for (char c : l) {
        if (c == ' ' || c == '\t' || c == '\0' || c == '\x1A') continue;
        if (l.starts_with("|0000|")) return TAposFim::OutraParte;
        return l.find("SBRCAAEPDR") != std::string_view::npos ? TAposFim::Assinatura : TAposFim::Conteudo;
      }
    }
  } catch (const std::exception&) {
    return TAposFim::Conteudo;  // bytes that are no text in the file's encoding
  }
  return TAposFim::Nada;
}

}  // namespace

void TTulvoSpedFiscalImportar::Importar(int filial, TDateTime data) {
  if (Arquivo.empty()) throw Exception("Nome do arquivo de importação não foi informado.");
  std::error_code ec;
  const std::filesystem::path caminho(Arquivo);
  if (!std::filesystem::exists(caminho, ec)) throw Exception("Arquivo informado não existe: " + Arquivo);
  std::unique_ptr<std::FILE, TFecharArquivo> f(std::fopen(caminho.c_str(), "rb"));
  if (!f) throw Exception("Não foi possível abrir o arquivo: " + Arquivo);
  TLeitorLinhasEFD leitor(f.get());
  Executar(leitor, filial, data, f.get());
}

void TTulvoSpedFiscalImportar::ImportarTexto(std::string_view bytes, int filial, TDateTime data) {
  TLeitorLinhasEFD leitor(bytes);
  Executar(leitor, filial, data, nullptr);
}

void TTulvoSpedFiscalImportar::Executar(TLeitorLinhasEFD& leitor, int filial, TDateTime data, std::FILE* arquivo) {
  const bool arquivoInteiro = arquivo != nullptr;
  FSped.reset();
  FUltimoTexto.clear();
  const TDateTime dia = tv::DateOf(data);
  Mostrar("Criando SPED: " + tv::FormatDateTime("dd/mm/yyy", dia));
  FSped = std::make_unique<Tsped_fiscal>(filial, dia);
  try {
    const char separador = tv::ProcessFormatSettings().DecimalSeparator;
    std::unique_ptr<TC100Adiados> adiados;
    if (AdiarC100 && arquivo && !leitor.Utf16()) {
      adiados = std::make_unique<TC100Adiados>(Arquivo, leitor.Ansi(), separador);
      if (!adiados->Identificar(arquivo)) adiados.reset();
    }
    // Their lines are checked on worker threads, in chunks.
    std::unique_ptr<TConferenciaC100> conferencia;
    if (adiados) {
      const unsigned n = Trabalhadores < 0 ? tv::TrabalhadoresDisponiveis(8) : static_cast<unsigned>(Trabalhadores);
      if (n > 0)
        conferencia = std::make_unique<TConferenciaC100>(n, leitor.Ansi(), separador, fileno(arquivo), *adiados);
    }
    TDelimitador campos;
    // Reads the documents left in the file, one line after the other.
    TTulvoSpedFiscalImportarBloco_C conferidor;
    conferidor.SeparadorDecimal = separador;
    conferidor.SoConferir = true;  // read again, with their texts, while written
    std::string_view linha;
    int64_t i = 0;
    // The first and the last record code of the file: a file that does not
    // open with 0000 is no EFD file, one that does not end with 9999 was cut.
    std::string primeiro;
    std::string ultimo;
    // The block whose text is shown (the text changes with the block only).
    char blocoMostrado = 0;
    // The file's last record was read: what follows is no EFD, unless it is
    // the next part of a file of several (its 0000 line, then read as the first).
    bool fim = false;
    TAposFim apos = TAposFim::Nada;
    bool outraParte = false;
    auto MostrarBloco = [&](char bloco, const char* texto) {
      if (bloco == blocoMostrado) return;
      // A document line read before fails before the text changes.
      if (conferencia && conferencia->Pendente()) conferencia->Concluir();
      blocoMostrado = bloco;
      Mostrar(texto);
    };
    for (; std::exchange(outraParte, false) || leitor.Proxima(linha); ++i) {
      try {
        // A document line handed to the workers needs only its code here.
        std::string_view reg;
        if (conferencia && !primeiro.empty() && !FSped->spedf_regc001List.empty())
          reg = TConferenciaC100::CodigoDe(linha);
        if (!TC100Adiados::DoDocumento(reg)) {
          if (!campos.Dividir(linha, leitor.Ansi())) continue;
          if (campos.Count() <= 1) throw Exception(kSemCodigo);
          reg = campos.Item(1);
          if (reg.empty()) continue;  // no block to hand it to
          if (primeiro.empty()) {
            // Before the first record, a "|" line without a record code (a
            // table in some text) is no EFD line either: skipped like the
            // lines that do not begin with "|".
            if (arquivoInteiro && !CodigoDeRegistro(reg)) continue;
            primeiro.assign(reg);
            if (arquivoInteiro && primeiro != "0000")
              throw Exception("O arquivo não é um arquivo EFD ICMS/IPI: o primeiro registro deve ser o 0000, e é o " +
                              TextoUtf8Curto(reg, leitor.Ansi(), 20) + ".");
          }
        }
        if (reg.size() == 4 && ultimo.size() == 4)
          std::memcpy(ultimo.data(), reg.data(), 4);  // the usual code: a copy without the string's bookkeeping
        else
          ultimo.assign(reg);
        if (adiados) {
          // A document under an opened block C is read into the scratch tree
          // (without a C001 it fails as in the tree).
          if (TC100Adiados::DoDocumento(reg) && !FSped->spedf_regc001List.empty()) {
            MostrarBloco('C', "Processando Bloco C para o banco de dados");
            if (conferencia) {
              Tspedf_reg0000* r0000 = FSped->spedf_reg0000List.Last();
              adiados->Marcar(reg, leitor.Posicao(), i, r0000);
              conferencia->Linha(reg, leitor.Posicao(), linha.size(), i, r0000);
              continue;
            }
            conferidor.Indice = 1;
            conferidor.sped_fiscal = &adiados->Linha(reg, leitor.Posicao(), i, FSped->spedf_reg0000List.Last());
            conferidor.AnalisaRegistro(campos);
            continue;
          }
          adiados->Interromper();
        }
        if (reg[0] == '0' && reg == "0000") [[unlikely]]
          Conferir0000(campos);
        switch (reg[0]) {
#define TV_BLOCO(letra, classe)                                          \
  case letra[0]: {                                                       \
    MostrarBloco(letra[0], "Processando Bloco " letra " para o banco de dados"); \
    classe importador;                                                   \
    importador.SeparadorDecimal = separador;                             \
    ExecutarImportador(importador, campos);                              \
    break;                                                               \
  }
          TV_BLOCO("0", TTulvoSpedFiscalImportarBloco_0)
          TV_BLOCO("1", TTulvoSpedFiscalImportarBloco_1)
          TV_BLOCO("C", TTulvoSpedFiscalImportarBloco_C)
          TV_BLOCO("D", TTulvoSpedFiscalImportarBloco_D)
          TV_BLOCO("E", TTulvoSpedFiscalImportarBloco_E)
          TV_BLOCO("G", TTulvoSpedFiscalImportarBloco_G)
          TV_BLOCO("H", TTulvoSpedFiscalImportarBloco_H)
#undef TV_BLOCO
          case 'B':
            // Block B is written anew, with no data: its records would be lost.
            if (reg != "B001" && reg != "B990")
              throw Exception("O registro " + TextoUtf8Curto(reg, leitor.Ansi(), 20) +
                              " do bloco B (ISS do Distrito Federal) não é lido pelo programa: o arquivo não " +
                              "pode ser reescrito sem perdê-lo.");
            break;
          case '9':
            fim = reg == "9999";
            break;  // written anew from the counts
          case 'K':
            break;  // written anew by the program
          default:
            throw Exception("Registro " + TextoUtf8Curto(reg, leitor.Ansi(), 20) +
                            " desconhecido: não faz parte do leiaute EFD ICMS/IPI.");
        }
      } catch (const std::exception& e) {
        if (conferencia && conferencia->Falhou()) throw;  // a document line's, already of its line
        Exception falha = FalhaLinha(i, linha, leitor.Ansi(), e.what());
        if (conferencia) conferencia->Concluir();  // an earlier document line fails first
        throw falha;
      }
      if (fim) [[unlikely]] {
        int64_t brancas = 0;
        apos = AposFim(leitor, linha, brancas);
        if (apos != TAposFim::OutraParte) break;
        i += brancas;
        fim = false;
        outraParte = true;
      }
    }
    campos.Limpar();
    if (conferencia) {
      conferencia->Concluir();
      conferencia.reset();
    }
    if (arquivoInteiro && primeiro.empty())
      throw Exception("O arquivo não é um arquivo EFD ICMS/IPI: nenhuma linha é um registro EFD.");
    if (arquivoInteiro && ultimo != "9999")
      throw Exception("O arquivo está incompleto: o último registro deve ser o 9999, e é o " +
                      TextoUtf8Curto(ultimo, leitor.Ansi(), 20) + ".");
    // A signature after the 9999 line covers the file as it was: the rewrite
    // cannot carry it (the file is signed again after it).
    if (fim && apos != TAposFim::Nada)
      Mostrar(apos == TAposFim::Assinatura
                  ? "A assinatura digital após o registro 9999 foi retirada: o arquivo gravado deve ser assinado de novo"
                  : "O conteúdo após o registro 9999 não é EFD e não foi levado ao arquivo gravado");
    if (adiados && adiados->Documentos() > 0) FSped->Adiados = std::move(adiados);
    Mostrar("Processando Bloco K para o banco de dados");
    if (BlocoK) BlocoK(*FSped);
    Mostrar("Gravando SPED no banco de dados");
  } catch (...) {
    FSped.reset();
    throw;
  }
}
