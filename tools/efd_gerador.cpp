// Writes a synthetic EFD ICMS/IPI file of layout "016" of about the size asked
// for, shaped like a retailer's month: a few thousand participants and items,
// purchase invoices with their items and analytic records, consumer invoices
// with analytic records only, freight documents, the ICMS settlement, CIAP and
// an inventory. Block 9 is computed from the lines written.
//
//   efd_gerador <size in MB> <output file> [seed]
//
// The text is plain ASCII, so it is the same in Windows-1252 and UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Buffers the output and counts what passes through it. The closing records of the blocks and
// block 9 are built from these counts, so a line must go through Linha to be included in them.
class Saida {
 public:
  explicit Saida(FILE* f) : f_(f) { buf_.reserve(1 << 20); }
  ~Saida() { Flush(); }
  void Linha(const std::string& l) {
    buf_ += l;
    buf_ += "\r\n";
    // Counted when appended, not when written to disk, so Bytes includes what still waits in the
    // buffer; the 2 is the line ending.
    bytes_ += l.size() + 2;
    // Expects a leading bar and a four-character code: "|C100|0|" counts under "C100" and under
    // block 'C'.
    auto reg = l.substr(1, 4);
    ++porRegistro_[reg];
    ++porBloco_[reg[0]];
    ++total_;
    // Flushing 4096 bytes early leaves room in the reserved megabyte for another line of up to
    // 4094 characters plus its ending, so the buffer need not grow.
    if (buf_.size() > (1 << 20) - 4096) Flush();
  }
  void Flush() {
    if (!buf_.empty()) std::fwrite(buf_.data(), 1, buf_.size(), f_);
    buf_.clear();
  }
  uint64_t Bytes() const { return bytes_; }
  uint64_t Total() const { return total_; }
  uint64_t Bloco(char b) const {
    // find leaves the map unchanged, which a const method needs, and a block without lines gives
    // 0.
    auto it = porBloco_.find(b);
    return it == porBloco_.end() ? 0 : it->second;
  }
  const std::map<std::string, uint64_t>& PorRegistro() const { return porRegistro_; }

 private:
  FILE* f_;
  std::string buf_;
  uint64_t bytes_ = 0, total_ = 0;
  std::map<std::string, uint64_t> porRegistro_;
  std::map<char, uint64_t> porBloco_;
};

uint64_t estado = 88172645463325252ull;
// A xorshift generator with a fixed starting state: the same size and seed give the same file
// again.
uint64_t Aleatorio() {
  estado ^= estado << 13;
  estado ^= estado >> 7;
  estado ^= estado << 17;
  return estado;
}
// Both ends are included and b must not be below a. Entre(3, 18) takes a remainder from 0 to 15
// and so returns 3 to 18.
int Entre(int a, int b) { return a + static_cast<int>(Aleatorio() % static_cast<uint64_t>(b - a + 1)); }

// Cents as "1234,56".
std::string Valor(int64_t centavos) {
  // Expects zero or more, as the sign would otherwise appear in both halves; main therefore splits
  // the tax balance by sign first. 5 gives "0,05".
  char b[32];
  std::snprintf(b, sizeof b, "%lld,%02lld", static_cast<long long>(centavos / 100),
                static_cast<long long>(centavos % 100));
  return b;
}
// The width is a minimum: 7 in width 5 gives "00007", but a longer number is not cut and would
// lengthen a fixed-size field.
std::string Zeros(int64_t v, int largura) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lld", largura, static_cast<long long>(v));
  return b;
}

// CNPJ with valid check digits from a 12-digit base.
std::string Cnpj(int64_t base) {
  std::string n = Zeros(base, 12);
  // The second round runs over 13 digits, including the check digit just added. Base 112223330001
  // sums to 102, remainder 3, digit 8; then to 120, remainder 10, digit 1, so the number ends in
  // 81.
  for (int rodada = 0; rodada < 2; ++rodada) {
    int soma = 0, peso = 2;
    for (size_t i = n.size(); i-- > 0;) {
      soma += (n[i] - '0') * peso;
      // Weights run from 2 to 9 starting at the rightmost digit, then begin at 2 again.
      peso = peso == 9 ? 2 : peso + 1;
    }
    int r = soma % 11;
    // Remainders 0 and 1 give 0, since 11 - r would be 11 or 10 and not a single digit.
    n += static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
  }
  return n;
}

// An NF-e access key of 44 digits (the check digit is modulo 11 like the CNPJ's).
std::string Chave(const std::string& cnpj, int modelo, int serie, int64_t numero) {
  // The parts make 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits and the check digit is the 44th.
  // This holds for a 14-digit cnpj and a numero of at most nine digits.
  std::string c = "35" "2401" + cnpj + Zeros(modelo, 2) + Zeros(serie, 3) + Zeros(numero, 9) + "1" +
                  Zeros(numero % 99999999, 8);
  int soma = 0, peso = 2;
  for (size_t i = c.size(); i-- > 0;) {
    soma += (c[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  int r = soma % 11;
  return c + static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: efd_gerador <tamanho em MB> <arquivo> [semente]\n");
    return 2;
  }
  // Fractions are accepted: 0.5 gives 524288 bytes.
  const uint64_t alvo = static_cast<uint64_t>(std::atof(argv[1]) * 1024 * 1024);
  // Each seed its own sequence (the generator's state must not be zero: 0 keeps the default).
  if (argc > 3)
    if (const uint64_t semente = std::strtoull(argv[3], nullptr, 10); semente != 0) estado = semente;
  FILE* f = std::fopen(argv[2], "wb");
  if (!f) {
    std::perror(argv[2]);
    return 1;
  }
  Saida s(f);
  const std::string cnpjEmpresa = Cnpj(112223330001);
  // Catalogue sizes grow slowly with the file, as they do in real files.
  const int participantes = 200 + static_cast<int>(alvo / (1 << 20)) * 8;
  // Only whole megabytes count: 10 gives 280 participants and 800 items, while 0.5 gives 200 and
  // 500.
  const int itens = 500 + static_cast<int>(alvo / (1 << 20)) * 30;

  s.Linha("|0000|016|0|01012024|31012024|SUPERMERCADO TULVO LTDA|" + cnpjEmpresa +
          "||SP|110042490114|3550308|||A|1|");
  s.Linha("|0001|0|");
  s.Linha("|0005|TULVO|01310100|AV PAULISTA|1000|LOJA 1|BELA VISTA|1133334444||fiscal@tulvo.com.br|");
  s.Linha("|0100|MARIA CONTADORA|11144477735|1SP123456||01310100|RUA A|10||CENTRO|1130000000||contab@tulvo.com.br|3550308|");
  // The CNPJ follows from p alone, so the purchase invoices below repeat the same formula to put
  // their supplier's number into the access key.
  for (int p = 1; p <= participantes; ++p)
    s.Linha("|0150|F" + Zeros(p, 5) + "|FORNECEDOR " + std::to_string(p) + " LTDA|01058|" +
            Cnpj(100000000000 + p * 7919) + "|||3550308||RUA DAS INDUSTRIAS|" + std::to_string(p) + "||DISTRITO|");
  s.Linha("|0190|UN|UNIDADE|");
  s.Linha("|0190|KG|QUILOGRAMA|");
  s.Linha("|0190|CX|CAIXA|");
  for (int i = 1; i <= itens; ++i) {
    s.Linha("|0200|" + Zeros(i, 6) + "|PRODUTO " + std::to_string(i) + " EMBALAGEM " + std::to_string(i % 13 + 1) +
            "|789" + Zeros(i, 10) + "||" + (i % 7 ? "UN" : "KG") + "|00|" + Zeros(21069090 + i % 50, 8) +
            "||21|||" + Zeros(1700100 + i % 300, 7) + "|");
    if (i % 40 == 0) s.Linha("|0220|CX|12,000000||");
  }
  s.Linha("|0400|1102|COMPRA PARA COMERCIALIZACAO|");
  s.Linha("|0400|5102|VENDA DE MERCADORIA|");
  s.Linha("|0450|1|DOCUMENTO EMITIDO POR ME OU EPP OPTANTE PELO SIMPLES NACIONAL|");
  // The closing line counts itself, hence the 1: its text is built before Linha adds it to the
  // block's count.
  s.Linha("|0990|" + std::to_string(s.Bloco('0') + 1) + "|");

  s.Linha("|B001|1|");
  // A block without data has just its opening and closing lines, so the count is a fixed 2.
  s.Linha("|B990|2|");

  s.Linha("|C001|0|");
  // Leave room for blocks D to 9 (the freight documents take about 1.5 % of
  // the file, the rest a few kilobytes) and stop at the target.
  const uint64_t fimC = alvo > 300000 ? (alvo - 200000) / 1000 * 985 : alvo / 2;
  int compras = 0;
  int64_t numero = 1;
  int64_t debitos = 0, creditos = 0;
  // For 10 MB, fimC is 10285 * 985 = 10130725 bytes. The test comes before a whole document, so
  // the last one may run past the mark. Small targets use half their size, which also keeps the
  // unsigned subtraction of 200000 from wrapping.
  while (s.Bytes() < fimC) {
    // About three documents in ten are purchases.
    const bool compra = Aleatorio() % 10 < 3;
    const int dia = Entre(1, 31);
    const std::string data = Zeros(dia, 2) + "012024";
    if (compra) {
      ++compras;
      const int part = Entre(1, participantes);
      const int nItens = Entre(3, 18);
      // The C100 line carries the totals but stands before its items, so the item lines wait here
      // until the sums are known.
      std::vector<std::string> linhas;
      int64_t total = 0, bc = 0, icms = 0;
      for (int k = 1; k <= nItens; ++k) {
        const int item = Entre(1, itens);
        const int qtd = Entre(1, 240);
        const int64_t unit = Entre(150, 9000);
        const int64_t vl = qtd * unit;
        // Whole cents, the fraction cut off. The document's tax is the sum of these item values:
        // two items of 155 give 27 + 27 = 54, while 18 % of 310 would give 55 and disagree with
        // the items.
        const int64_t vicms = vl * 18 / 100;
        total += vl;
        bc += vl;
        icms += vicms;
        // The factors 165 and 760 over 10000 match the printed rates 1,6500 and 7,6000: 100,00
        // gives 1,65 and 7,60.
        linhas.push_back("|C170|" + std::to_string(k) + "|" + Zeros(item, 6) + "||" + std::to_string(qtd) +
                         ",00000|UN|" + Valor(vl) + "|0,00|0|000|1102||" + Valor(vl) + "|18,00|" +
                         Valor(vicms) + "|0,00|0,00|0,00|0||||0,00|0,00|50|" + Valor(vl) +
                         "|1,6500|||" + Valor(vl * 165 / 10000) + "|50|" + Valor(vl) + "|7,6000|||" +
                         Valor(vl * 760 / 10000) + "|1.1.3.01|0,00|");
      }
      // Purchase tax is gathered as credit and sales tax as debit; E110 reports both sums after
      // blocks C and D are complete.
      creditos += icms;
      s.Linha("|C100|0|1|F" + Zeros(part, 5) + "|55|00|1|" + std::to_string(numero) + "|" +
              Chave(Cnpj(100000000000 + part * 7919), 55, 1, numero) + "|" + data + "|" + data + "|" +
              Valor(total) + "|1|0,00|0,00|" + Valor(total) + "|1|0,00|0,00|0,00|" + Valor(bc) + "|" +
              Valor(icms) + "|0,00|0,00|0,00|" + Valor(total * 165 / 10000) + "|" +
              Valor(total * 760 / 10000) + "|0,00|0,00|");
      for (const std::string& l : linhas) s.Linha(l);
      s.Linha("|C190|000|1102|18,00|" + Valor(total) + "|" + Valor(bc) + "|" + Valor(icms) +
              "|0,00|0,00|0,00|0,00||");
    } else {
      int64_t total = Entre(500, 60000);
      int64_t isento = total / 4;
      // Taken as the difference so that both parts add up to the total: 1003 splits into 250
      // exempt and 753 taxed, with a tax of 135.
      int64_t trib = total - isento;
      int64_t icms = trib * 18 / 100;
      debitos += icms;
      s.Linha("|C100|1|0||65|00|1|" + std::to_string(numero) + "|" + Chave(cnpjEmpresa, 65, 1, numero) + "|" +
              data + "||" + Valor(total) + "|0|0,00|0,00|" + Valor(total) + "|9|0,00|0,00|0,00|" + Valor(trib) +
              "|" + Valor(icms) + "|0,00|0,00|0,00|||||");
      s.Linha("|C190|000|5102|18,00|" + Valor(trib) + "|" + Valor(trib) + "|" + Valor(icms) +
              "|0,00|0,00|0,00|0,00||");
      s.Linha("|C190|040|5102|0,00|" + Valor(isento) + "|0,00|0,00|0,00|0,00|0,00|0,00||");
    }
    // Purchases and sales share one sequence, so a number does not recur within block C.
    ++numero;
  }
  s.Linha("|C990|" + std::to_string(s.Bloco('C') + 1) + "|");

  s.Linha("|D001|0|");
  // One freight document (CT-e) for about every fifth purchase, at least 20.
  const int fretes = std::max(20, compras / 5);
  for (int d = 1; d <= fretes; ++d) {
    // Days run from 01 to 28 and start over at d = 29, which keeps the date valid.
    const std::string dia = Zeros(1 + (d - 1) % 28, 2);
    const int64_t vl = Entre(5000, 90000);
    const int64_t icms = vl * 12 / 100;
    // Freight tax is a credit too, so this loop has to finish before the balance is taken.
    creditos += icms;
    s.Linha("|D100|0|1|F" + Zeros(Entre(1, participantes), 5) + "|57|00|1||" + std::to_string(d) + "|" +
            Chave(Cnpj(100000000000 + d % 5000 * 31), 57, 1, d) + "|" + dia + "012024|" + dia +
            "012024|0||" + Valor(vl) + "|0,00|1|" + Valor(vl) + "|" + Valor(vl) + "|" + Valor(icms) +
            "|0,00||1.1.3.01|3550308|3304557|");
    s.Linha("|D190|000|1353|12,00|" + Valor(vl) + "|" + Valor(vl) + "|" + Valor(icms) + "|0,00||");
  }
  s.Linha("|D990|" + std::to_string(s.Bloco('D') + 1) + "|");

  // At most one of the two results is above zero: debits of 1000 and credits of 1500 give nothing
  // to pay and a credit of 500, written "5,00".
  const int64_t saldo = debitos - creditos;
  const int64_t recolher = saldo > 0 ? saldo : 0;
  const int64_t credor = saldo < 0 ? -saldo : 0;
  s.Linha("|E001|0|");
  s.Linha("|E100|01012024|31012024|");
  s.Linha("|E110|" + Valor(debitos) + "|0,00|0,00|0,00|" + Valor(creditos) + "|0,00|0,00|0,00|0,00|" +
          Valor(recolher) + "|0,00|" + Valor(recolher) + "|" + Valor(credor) + "|0,00|");
  // The payment record is written only when tax is due.
  if (recolher > 0) s.Linha("|E116|000|" + Valor(recolher) + "|09022024|046-2|||||012024|");
  s.Linha("|E990|" + std::to_string(s.Bloco('E') + 1) + "|");

  s.Linha("|G001|0|");
  s.Linha("|G110|01012024|31012024|1206,00|50,25|800000,00|1000000,00|0,80000000|40,20|0,00|");
  s.Linha("|G125|BEM01|10012024|IM|1206,00|0,00|0,00|0,00|007|25,12|");
  s.Linha("|G990|" + std::to_string(s.Bloco('G') + 1) + "|");

  s.Linha("|H001|0|");
  // Every fourth item is counted. The code i * 4 stays within itens, so it names an item listed in
  // 0200: 500 items give 125 entries, from 000004 to 000500.
  const int nInv = itens / 4;
  int64_t totalInv = 0;
  // H005 states the inventory's total before its entries, so the lines are kept until the sum is
  // complete.
  std::vector<std::string> inv;
  for (int i = 1; i <= nInv; ++i) {
    const int qtd = Entre(1, 500);
    const int64_t unit = Entre(150, 9000);
    const int64_t vl = qtd * unit;
    totalInv += vl;
    // The four zeros extend the two decimals of Valor to six: "12,34" becomes "12,340000".
    inv.push_back("|H010|" + Zeros(i * 4, 6) + "|UN|" + std::to_string(qtd) + ",000|" + Valor(unit) + "0000|" +
                  Valor(vl) + "|0|||1.1.3.01|" + Valor(vl) + "|");
  }
  s.Linha("|H005|31122023|" + Valor(totalInv) + "|01|");
  for (const std::string& l : inv) s.Linha(l);
  s.Linha("|H990|" + std::to_string(s.Bloco('H') + 1) + "|");

  s.Linha("|K001|1|");
  s.Linha("|K990|2|");

  s.Linha("|1001|0|");
  s.Linha("|1010|N|N|N|N|N|N|N|N|N|N|N|N|N|");
  // Counts 1001, 1010 and this line; a record added to the block must raise the number.
  s.Linha("|1990|3|");

  // Block 9: one 9900 per record code written, in file order, then 9900/9990/9999.
  std::vector<std::pair<std::string, uint64_t>> contagens(s.PorRegistro().begin(), s.PorRegistro().end());
  const char ordem[] = "0BCDEGHK19";
  auto posicao = [&](char b) { return std::string(ordem).find(b); };
  // The map sorts by character code, which puts block 1 right after block 0; ordem moves it behind
  // K. The stable sort keeps the ascending codes within a block. contagens was copied before block
  // 9 began, so it holds no code of that block.
  std::stable_sort(contagens.begin(), contagens.end(),
                   [&](const auto& a, const auto& b) { return posicao(a.first[0]) < posicao(b.first[0]); });
  s.Linha("|9001|0|");
  // This is the number of 9900 lines, one per code copied plus the four written by hand, and so
  // also the count that 9900 reports for itself.
  const uint64_t entradas = contagens.size() + 4;  // + 9001, 9900, 9990, 9999
  for (const auto& [reg, n] : contagens) s.Linha("|9900|" + reg + "|" + std::to_string(n) + "|");
  s.Linha("|9900|9001|1|");
  s.Linha("|9900|9900|" + std::to_string(entradas) + "|");
  s.Linha("|9900|9990|1|");
  s.Linha("|9900|9999|1|");
  // Adds 9001, this line and 9999 to the 9900 lines: 40 codes give 44 entries and a count of 47.
  s.Linha("|9990|" + std::to_string(entradas + 3) + "|");
  // The 1 is this line itself, not yet counted while its text is built.
  s.Linha("|9999|" + std::to_string(s.Total() + 1) + "|");
  // Must come before fclose: the destructor of s runs later and, finding the buffer empty, does
  // not touch the closed file.
  s.Flush();
  std::fclose(f);
  return 0;
}
