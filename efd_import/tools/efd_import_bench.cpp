// Speed of the EFD import: writes a generated file of about N MB (default
// 200) and imports it, printing MB/s.
//   efd_import_bench [MB] [file] [workers]
// An existing `file` is imported as it is; a named file is kept. With
// `workers` (a number, -1 for the default) block C's documents are left in
// the file and checked by that many worker threads, as the rewrite's first
// pass does (0: checked on the reading thread).
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "efd_import/leitor/tulvo_efd_importar.h"
#include "sped_model/entidades/sped_entities.h"

int main(int argc, char** argv) {
  const double mb = argc > 1 ? std::atof(argv[1]) : 200;
  const std::string caminho = argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "efd_bench.txt").string();
  const bool gerar = !std::filesystem::exists(caminho);
  if (gerar) {
    std::FILE* f = std::fopen(caminho.c_str(), "wb");
    if (!f) return 1;
    std::string s =
        "|0000|016|0|01012024|31012024|EMPRESA EXEMPLO LTDA|12345678000195||SP|123456789012|3550308|||A|0|\r\n"
        "|0001|0|\r\n|C001|0|\r\n";
    std::fwrite(s.data(), 1, s.size(), f);
    size_t total = s.size();
    for (int doc = 1; total < mb * 1e6; ++doc) {
      s = "|C100|0|1|F" + std::to_string(doc % 5000) + "|55|00|1|" + std::to_string(doc) +
          "|35240112345678000195550010000000011000000019|02012024|02012024|1500,00|0|0,00|0,00|1500,00|0|0,00|0,00|0,00|"
          "1500,00|270,00|0,00|0,00|0,00|24,75|114,00|0,00|0,00|\r\n";
      for (int it = 1; it <= 5; ++it)
        s += "|C170|" + std::to_string(it) + "|PROD" + std::to_string(doc % 997) +
             "|PEÇA AÇO INOX|10,00000|UN|300,00|0,00|0|000|5102|1|300,00|18,00|54,00|0,00|0,00|0,00|0|50||0,00|0,00|0,00|"
             "01|300,00|1,6500|||4,95|01|300,00|7,6000|||22,80|3.01.01|0,00|\r\n";
      s += "|C190|000|5102|18,00|1500,00|1500,00|270,00|0,00|0,00|0,00|0,00||\r\n";
      std::fwrite(s.data(), 1, s.size(), f);
      total += s.size();
    }
    std::fclose(f);
  }
  const double bytes = static_cast<double>(std::filesystem::file_size(caminho));
  TTulvoSpedFiscalImportar imp;
  imp.Arquivo = caminho;
  if (argc > 3) {
    imp.AdiarC100 = true;
    imp.Trabalhadores = std::atoi(argv[3]);
  }
  const auto t0 = std::chrono::steady_clock::now();
  const std::clock_t c0 = std::clock();
  imp.Importar(1, 45322);
  const double cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto raiz = imp.Liberar();
  std::printf("%.1f MB in %.3f s (%.3f s CPU): %.0f MB/s (%.0f MB/s of CPU time); tree %.1f MB\n", bytes / 1e6, s,
              cpu, bytes / 1e6 / s, bytes / 1e6 / cpu, raiz->Arena().BytesReserved() / 1e6);
  if (gerar && argc <= 2) std::filesystem::remove(caminho);
  return 0;
}
