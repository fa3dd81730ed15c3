#include "efd_import/tulvo_efd_importar.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "efd_import/c100_adiados.h"
#include "efd_import/c100_conferencia.h"
#include "efd_import/tulvo_efd_blocos.h"
#include "efd_import/tulvo_efd_leitor.h"
#include "helpers/date_time.h"
#include "helpers/fila_ordenada.h"
#include "helpers/format_settings.h"
#include "sped_model/sped_entities.h"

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
    auto MostrarBloco = [&](char bloco, const char* texto) {
      if (bloco == blocoMostrado) return;
      // A document line read before fails before the text changes.
      if (conferencia && conferencia->Pendente()) conferencia->Concluir();
      blocoMostrado = bloco;
      Mostrar(texto);
    };
    for (; leitor.Proxima(linha); ++i) {
      try {
        // A document line handed to the workers needs only its code here.
        std::string_view reg;
        if (conferencia && !primeiro.empty() && !FSped->spedf_regc001List.empty())
          reg = TConferenciaC100::CodigoDe(linha);
        if (!TC100Adiados::DoDocumento(reg)) {
          if (!campos.Dividir(linha, leitor.Ansi())) continue;
          if (campos.Count() <= 1) throw Exception("List index out of bounds (1)");
          reg = campos.Item(1);
          if (reg.empty()) continue;  // no block to hand it to
          if (primeiro.empty()) {
            // Before the first record, a "|" line without a record code (a
            // table in some text) is no EFD line either: skipped like the
            // lines that do not begin with "|".
            if (arquivoInteiro && !CodigoDeRegistro(reg)) continue;
            primeiro.assign(reg);
            if (arquivoInteiro && primeiro != "0000")
              throw Exception("O arquivo não é um arquivo EFD ICMS/IPI: o primeiro registro deve ser o 0000.");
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
              throw Exception("O registro " + TextoUtf8(reg, leitor.Ansi()) +
                              " do bloco B (ISS do Distrito Federal) não é lido pelo programa: o arquivo não " +
                              "pode ser reescrito sem perdê-lo.");
            break;
          case '9':
          case 'K':
            break;  // written anew: block 9 from the counts, K by the program
          default:
            throw Exception("Registro " + TextoUtf8(reg, leitor.Ansi()) +
                            " desconhecido: não faz parte do leiaute EFD ICMS/IPI.");
        }
      } catch (const std::exception& e) {
        if (conferencia && conferencia->Falhou()) throw;  // a document line's, already of its line
        Exception falha = FalhaLinha(i, linha, leitor.Ansi(), e.what());
        if (conferencia) conferencia->Concluir();  // an earlier document line fails first
        throw falha;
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
                      TextoUtf8(ultimo, leitor.Ansi()) + ".");
    if (adiados && adiados->Documentos() > 0) FSped->Adiados = std::move(adiados);
    Mostrar("Processando Bloco K para o banco de dados");
    if (BlocoK) BlocoK(*FSped);
    Mostrar("Gravando SPED no banco de dados");
  } catch (...) {
    FSped.reset();
    throw;
  }
}
