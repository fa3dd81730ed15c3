// Every reader fixture read as every provider: leituras/<provider>/<reader>.txt
// for the NFS-e reader (what the reading put into a new record) and each
// answer reader (its result, messages, keys, lot, protocol, situation and
// invoices), one section per fixture; the NFS-e reader also reads back the
// provider's own RPS of the fullest fill.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "nfse/tools/despejo_geral/despejo_geral.h"
#include "nfse/tools/despejo_geral/despejo_preenchimento.h"
#include "nfse_model/nfse_classes.h"
#include "nfse_model/nfse_conversao.h"
#include "nfse_readers/nfse_ret_abrir_sessao.h"
#include "nfse_readers/nfse_ret_canc.h"
#include "nfse_readers/nfse_ret_env_lote.h"
#include "nfse_readers/nfse_ret_nfse.h"
#include "nfse_readers/nfse_ret_sit_lote.h"
#include "nfse_readers/nfse_ret_subs.h"
#include "nfse_readers/nfser.h"
#include "nfse_readers/tests/suporte/nfse_despejo.h"
#include "nfse_readers/tests/suporte/nfse_despejo_base.h"
#include "nfse_readers/tests/suporte/nfse_despejo_classes.h"
#include "nfse_writers/nfsew.h"

namespace fs = std::filesystem;

namespace DespejoGeral {

namespace {

using NFSeDespejo::TLinhas;

// One sample input held whole in memory, so every provider and reader can go over the same text
// without opening the file again.
struct TFixture {
  std::string Nome;  // relative to the source tree
  std::string Texto;
};

// Walks each folder with its subfolders and loads every .xml file found. The folders keep the
// order they were given in, and the files are sorted inside each folder only, so a file reachable
// from two of the folders is loaded twice.
std::vector<TFixture> Fixtures(const fs::path& fontes, const std::vector<fs::path>& pastas) {
  std::vector<TFixture> r;
  for (const fs::path& pasta : pastas) {
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::recursive_directory_iterator(pasta))
      if (e.is_regular_file() && e.path().extension() == ".xml") arquivos.push_back(e.path());
    // Directory iteration has no guaranteed order; without the sort the sections of the output
    // could change places from one machine to another.
    std::sort(arquivos.begin(), arquivos.end());
    for (const fs::path& a : arquivos) {
      // Binary mode hands the reader the exact bytes of the fixture, with no line-ending
      // translation on platforms that do one.
      std::ifstream in(a, std::ios::binary);
      std::ostringstream t;
      t << in.rdbuf();
      // A relative path with forward slashes keeps the section titles the same whatever the
      // checkout folder or the platform.
      r.push_back({fs::relative(a, fontes).generic_string(), t.str()});
    }
  }
  return r;
}

void Linha(TLinhas& l, const std::string& caminho, const std::string& valor) { NFSeDespejo::Linha(l, caminho, valor); }

// Works on any list that has Count() and Items(i) with a code, a message and a correction. The
// count goes first, so an empty list still leaves a line. Fields that only some message types have
// are chosen at compile time by the requires checks below.
template <class C>
void Mensagens(const C& lista, const std::string& p, TLinhas& l) {
  Linha(l, p + ".Count", std::to_string(lista.Count()));
  for (int i = 0; i < lista.Count(); ++i) {
    const auto& m = *lista.Items(i);
    const std::string q = p + "[" + std::to_string(i) + "].";
    Linha(l, q + "Codigo", m.Codigo);
    Linha(l, q + "Mensagem", m.Mensagem);
    Linha(l, q + "Correcao", m.Correcao);
    // Only IdentificacaoRps is tested, but ChaveNFeRPS is used as well: a message type must have
    // both or neither, or this will not compile.
    if constexpr (requires { m.IdentificacaoRps; }) {
      NFSeDespejo::Despejar(m.IdentificacaoRps, q + "IdentificacaoRps.", l);
      NFSeDespejo::Despejar(m.ChaveNFeRPS, q + "ChaveNFeRPS.", l);
    }
    // The same pairing holds here: a type with chvAcessoNFSe must also have sit.
    if constexpr (requires { m.chvAcessoNFSe; }) {
      Linha(l, q + "chvAcessoNFSe", m.chvAcessoNFSe);
      Linha(l, q + "sit", m.sit);
    }
  }
}

// One reading: `ler` fills the lines; an exception out of it is a line too.
std::string Leitura(const std::string& nome, const std::function<void(TLinhas&)>& ler) {
  // Declared outside the try, so lines written before an exception stay in the section and the
  // exception line follows them.
  TLinhas l;
  try {
    ler(l);
  } catch (const std::exception& e) {
    Linha(l, "exceção", e.what());
  }
  std::string s = "== " + nome + "\n";
  for (const std::string& x : l) s += x + "\n";
  return s;
}

std::string Logico(bool v) { return v ? "1" : "0"; }

// Catches the exception of LerXml itself instead of leaving it to Leitura, so whatever the reader
// had already put into the record is still written after a failure. The other readers below have
// no such catch, and their section ends at the exception line.
void LerNFSe(const TProvedor& p, const std::string& texto, const fs::path& cidades, TLinhas& l) {
  TNFSe nfse;
  TNFSeR r(&nfse);
  // The reader takes its settings and its text through fields, so all of them must be set before
  // LerXml is called.
  r.Provedor = p.Valor;
  r.ProvedorConf = p.Valor;
  r.PathIniCidades = cidades.string();
  r.Leitor.Arquivo = texto;
  // Stays false when LerXml throws, so the section then shows the exception line followed by a
  // LerXml value of 0.
  bool ok = false;
  try {
    ok = r.LerXml();
  } catch (const std::exception& e) {
    Linha(l, "exceção", e.what());
  }
  Linha(l, "LerXml", Logico(ok));
  // Taken from the reader after the reading, not from p, so a provider, version or layout that
  // LerXml changed shows up here.
  Linha(l, "Provedor", std::to_string(static_cast<int>(r.Provedor)));
  Linha(l, "VersaoNFSe", std::to_string(static_cast<int>(r.VersaoNFSe)));
  Linha(l, "LayoutXML", std::to_string(static_cast<int>(r.LayoutXML)));
  for (const std::string& x : NFSeDespejo::DespejarAlteracoes(nfse)) l.push_back("NFSe." + x);
}

// The value of LerXml is worked out before its line is added, so if it throws, the section holds
// only the exception line added by Leitura.
void LerEnvLote(const TProvedor& p, const std::string& texto, TLinhas& l) {
  TretEnvLote r;
  r.Provedor = p.Valor;
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  const TInfRec& i = r.InfRec;
  Linha(l, "NumeroLote", i.NumeroLote);
  Linha(l, "DataRecebimento", NFSeDespejo::DataHora(i.DataRecebimento));
  Linha(l, "Protocolo", i.Protocolo);
  Linha(l, "Sucesso", i.Sucesso);
  Mensagens(i.MsgRetorno, "MsgRetorno", l);
  NFSeDespejo::Despejar(i.InformacoesLote, "InformacoesLote.", l);
  Linha(l, "ListaChaveNFeRPS.Count", std::to_string(i.ListaChaveNFeRPS.Count()));
  // The keys are numbered from 0 in list order, giving prefixes such as "ListaChaveNFeRPS[0].".
  for (int k = 0; k < i.ListaChaveNFeRPS.Count(); ++k)
    NFSeDespejo::Despejar(i.ListaChaveNFeRPS.Items(k)->ChaveNFeRPS,
                          "ListaChaveNFeRPS[" + std::to_string(k) + "].", l);
}

void LerSitLote(const TProvedor& p, const std::string& texto, TLinhas& l) {
  TretSitLote r;
  r.Provedor = p.Valor;
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  const TInfSit& i = r.InfSit;
  Linha(l, "NumeroLote", i.NumeroLote);
  Linha(l, "Situacao", i.Situacao);
  Linha(l, "Sucesso", i.Sucesso);
  Mensagens(i.MsgRetorno, "MsgRetorno", l);
  NFSeDespejo::Despejar(i.InformacoesLote, "InformacoesLote.", l);
}

// Like LerNFSe, this needs the city folder, because the answer carries whole invoices. The fields
// of the answer come first, then each invoice with its cancellation and substitution.
void LerListaNFSe(const TProvedor& p, const std::string& texto, const fs::path& cidades, TLinhas& l) {
  TRetornoNFSe r;
  r.Provedor = p.Valor;
  r.PathIniCidades = cidades.string();
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  Linha(l, "Protocolo", r.Protocolo);
  Linha(l, "Situacao", r.Situacao);
  Linha(l, "FalhaLeitura", r.FalhaLeitura);
  const TListaNFSe& i = r.ListaNFSe;
  Linha(l, "Sucesso", i.Sucesso);
  NFSeDespejo::Despejar(i.ChaveNFeRPS, "ChaveNFeRPS.", l);
  Mensagens(i.MsgRetorno, "MsgRetorno", l);
  Linha(l, "CompNFSe.Count", std::to_string(i.CompNFSe.Count()));
  for (int k = 0; k < i.CompNFSe.Count(); ++k) {
    const TLerListaNFSeCollectionItem& c = *i.CompNFSe.Items(k);
    const std::string q = "CompNFSe[" + std::to_string(k) + "].";
    // Each changed field of an invoice carries both its position and the record name, as in
    // "CompNFSe[0].NFSe.", so two invoices in one answer cannot be confused.
    for (const std::string& x : NFSeDespejo::DespejarAlteracoes(c.NFSe)) l.push_back(q + "NFSe." + x);
    NFSeDespejo::Despejar(c.NFSeCancelamento, q + "NFSeCancelamento.", l);
    NFSeDespejo::Despejar(c.NFSeSubstituicao, q + "NFSeSubstituicao.", l);
  }
}

void LerCanc(const TProvedor& p, const std::string& texto, TLinhas& l) {
  TretCancNFSe r;
  r.Provedor = p.Valor;
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  Linha(l, "FalhaLeitura", r.FalhaLeitura);
  const TInfCanc& i = r.InfCanc;
  NFSeDespejo::Despejar(i.Pedido, "Pedido.", l);
  Linha(l, "DataHora", NFSeDespejo::DataHora(i.DataHora));
  Linha(l, "Confirmacao", i.Confirmacao);
  Linha(l, "Sucesso", i.Sucesso);
  Linha(l, "Protocolo", i.Protocolo);
  Linha(l, "MsgCanc", i.MsgCanc);
  Mensagens(i.MsgRetorno, "MsgRetorno", l);
  Linha(l, "NotasCanceladas.Count", std::to_string(i.NotasCanceladas.Count()));
  // Cancelled notes are written in the order the reader stored them, so a change of order shows as
  // a difference too.
  for (int k = 0; k < i.NotasCanceladas.Count(); ++k) {
    const auto& n = *i.NotasCanceladas.Items(k);
    const std::string q = "NotasCanceladas[" + std::to_string(k) + "].";
    Linha(l, q + "NumeroNota", n.NumeroNota);
    Linha(l, q + "CodigoVerficacao", n.CodigoVerficacao);
    Linha(l, q + "InscricaoMunicipalPrestador", n.InscricaoMunicipalPrestador);
  }
  NFSeDespejo::Despejar(i.InformacoesLote, "InformacoesLote.", l);
}

void LerSubs(const TProvedor& p, const std::string& texto, TLinhas& l) {
  TretSubsNFSe r;
  r.Provedor = p.Valor;
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  Mensagens(r.MsgRetorno, "MsgRetorno", l);
  // Of the substitute notes only the number is written, not their contents.
  Linha(l, "NotaSubstituidora.Count", std::to_string(r.NotaSubstituidora.Count()));
}

void LerSessao(const TProvedor& p, const std::string& texto, TLinhas& l) {
  TretAbrirSessao r;
  r.Provedor = p.Valor;
  r.Leitor.Arquivo = texto;
  Linha(l, "LerXml", Logico(r.LerXml()));
  Linha(l, "HashIdent", r.InfAbrirSessao.HashIdent);
  Mensagens(r.InfAbrirSessao.MsgRetorno, "MsgRetorno", l);
}

}  // namespace

// Loads the fixtures once, then runs every provider through every reader over all of them. Each
// provider and reader pair gives one file, with the fixtures in the order Fixtures returned.
void DespejarLeituras(const TSaida& s, const std::vector<TProvedor>& provedores, const fs::path& fontes,
                      const std::vector<fs::path>& pastasFixtures) {
  const std::vector<TFixture> fixtures = Fixtures(fontes, pastasFixtures);
  // An empty "Cidades.ini": a lookup finds no provider, always the same way.
  const fs::path cidades = s.Temporaria() / "cidades";
  // The folder has to exist first, since opening an ofstream creates the file but not its
  // directories.
  fs::create_directories(cidades);
  std::ofstream(cidades / "Cidades.ini").flush();

  using TLeitorFixture = std::function<void(const TProvedor&, const std::string&, TLinhas&)>;
  // The name is also the name of the output file. The lambdas give the two invoice readers the
  // city folder that the common signature lacks; they hold it by reference, which works because
  // the table does not outlive this function.
  const std::pair<const char*, TLeitorFixture> leitores[] = {
      {"nfser", [&](const TProvedor& p, const std::string& t, TLinhas& l) { LerNFSe(p, t, cidades, l); }},
      {"ret_env_lote", LerEnvLote},
      {"ret_sit_lote", LerSitLote},
      {"ret_nfse", [&](const TProvedor& p, const std::string& t, TLinhas& l) { LerListaNFSe(p, t, cidades, l); }},
      {"ret_canc", LerCanc},
      {"ret_subs", LerSubs},
      {"ret_abrir_sessao", LerSessao},
  };
  for (const TProvedor& p : provedores) {
    for (const auto& [nome, ler] : leitores) {
      std::string texto;
      for (const TFixture& f : fixtures)
        texto += Leitura(f.Nome, [&](TLinhas& l) { ler(p, f.Texto, l); });
      // The name is a char pointer, so it is turned into a string to compare the text and not the
      // address.
      if (std::string(nome) == "nfser") {
        // The RPS is generated before Leitura is entered, so only its reading, not its writing, is
        // covered by the catch there.
        const std::string rps = RpsDoProvedor(p, PreencherTudo);
        texto += Leitura("rps do próprio provedor (tudo)", [&](TLinhas& l) { ler(p, rps, l); });
      }
      s.Escrever("leituras/" + p.Arquivo + "/" + nome + ".txt", texto);
    }
  }
}

}  // namespace DespejoGeral
