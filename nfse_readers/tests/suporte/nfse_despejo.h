#pragma once
// The NFS-e record as text, for tests that compare a whole record with an
// expected one: one "path=value" line per property, sorted ("Servico.Valores.
// ValorServicos=100.00", "Servico.ItemServico[0].Descricao=...", enumerations
// by their value names, money with at least two decimals, dates as
// "yyyy-mm-dd hh:nn:ss" or 0). Lists add a ".Count" line. The same dump of
// any other class of the record (keys, batches, cancellations) is declared in
// the generated "nfse_readers/tests/suporte/nfse_despejo_classes.h".
#include <filesystem>
#include <string>
#include <vector>

class TNFSe;

namespace NFSeDespejo {

using TLinhas = std::vector<std::string>;

// Every property of the record.
TLinhas DespejarNFSe(const TNFSe& nfse);
// Only the lines that differ from those of a new record: what a reading put
// into it.
TLinhas DespejarAlteracoes(const TNFSe& nfse);
// The dump's lines whose path starts with one of the prefixes.
TLinhas Campos(const TNFSe& nfse, const std::vector<std::string>& prefixos);

// The lines as one text, each followed by '\n'.
std::string Juntar(const TLinhas& linhas);
// An expected dump file: its lines without blank lines and '#' comments, sorted.
TLinhas LerDespejo(const std::filesystem::path& arquivo);

}  // namespace NFSeDespejo
