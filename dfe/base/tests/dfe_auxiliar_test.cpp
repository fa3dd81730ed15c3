/*
 * Runs the helper functions through tables of inputs and expected results, from state codes, XML
 * text and digit checks to the time zone settings. Most cases are independent, but the last tests
 * touch state of the whole process: one changes the TZ variable and another the object
 * InstanciaTimeZoneConf gives, and both put it back at the end. Where a result depends on the
 * machine, the expected value is asked of FusoHorarioDoSistema at run time.
 */
#include <gtest/gtest.h>

#include <thread>

#include "dfe/base/dfe_auxiliar.h"
#include "helpers/core_types.h"

namespace {

using namespace DFeAuxiliar;

TEST(DfeAuxiliarTest, StateCodes) {
  struct {
    int codigo;
    const char* uf;
  } casos[] = {{35, "SP"}, {11, "RO"}, {53, "DF"}, {90, "DF"}, {91, "DF"},
               {0, ""},    {10, ""},   {-12, ""},  {99, ""},   {30, ""}};
  for (const auto& c : casos) {
    EXPECT_EQ(CodigoUFParaSigla(c.codigo), c.uf) << c.codigo;
    EXPECT_EQ(CodigoUFValido(c.codigo), *c.uf != '\0') << c.codigo;
  }
  // The count catches a wrong code the table does not list: the 27 federative units plus 90 and
  // 91, which also stand for DF, make 29.
  int validos = 0;
  for (int i = -100; i < 200; ++i) validos += CodigoUFValido(i);
  EXPECT_EQ(validos, 29);
}

TEST(DfeAuxiliarTest, PrepararTextoXml) {
  // Outer spaces go, inner runs become one space, and escaping still applies. With all three flags
  // off, as in the third call, the double space stays but quotes are escaped.
  EXPECT_EQ(PrepararTextoXml(true, "  Ação  &  <b>  ", true, true, ""), "Acao &amp; &lt;b&gt;");
  EXPECT_EQ(PrepararTextoXml(true, "linha1\r\nlinha2", true, true, "|"), "linha1|linha2");
  EXPECT_EQ(PrepararTextoXml(false, "a  \"b\" 'c'", false, false, ""),
            "a  &quot;b&quot; &#39;c&#39;");
  // Without accent removal the letters stay; characters outside Windows-1252 become '?'.
  EXPECT_EQ(PrepararTextoXml(true, "São Paulo \u4e2d", false, true, ""), "São Paulo ?");
}

TEST(DfeAuxiliarTest, DecodificarTextoXml) {
  // Decoding is done once, so "&amp;lt;" gives "&lt;" and not "<". The inside of a CDATA section
  // is taken as it stands.
  struct {
    const char* in;
    const char* out;
  } casos[] = {
      {"&amp;lt;", "&lt;"},
      {"a &#x41; b", "a A b"},
      {"&#xZZ;", "ZZ"},
      {"x &#xe7;", "x ç"},
      {"&#x41", "A"},  // no ';': the rest is the number
      {" <![CDATA[x &amp; y]]> ", "x &amp; y"},
      {"&quot;a&quot; &#39;b&#39; &lt;&gt;", "\"a\" 'b' <>"},
      {"&eacute; &#233;", "&eacute; &#233;"},  // other references stay
      {" & ", "&"},
  };
  for (const auto& c : casos) EXPECT_EQ(DecodificarTextoXml(c.in), c.out) << c.in;
}

TEST(DfeAuxiliarTest, SmallTests) {
  // An entry matches when the tag begins with it, so "obsContX" matches but "/obsCont" does not;
  // an entry counts only with a bar on both sides.
  EXPECT_TRUE(TagNaLista("?xml version=\"1.0\"", "|?xml version|obsCont|"));
  EXPECT_FALSE(TagNaLista("/obsCont", "|obsCont|"));
  EXPECT_TRUE(TagNaLista("obsContX", "|obsCont|"));
  EXPECT_FALSE(TagNaLista("obsCont", "|obsCont"));  // last entry not closed
  EXPECT_FALSE(TagNaLista("obsCont", "obsCont"));
  EXPECT_FALSE(TagNaLista("x", ""));
  EXPECT_FALSE(TagNaLista("x", "||"));

  // The rightmost characters are kept when the number is too long, and zeros go in front of the
  // sign, which counts towards the width.
  EXPECT_EQ(ZerosAEsquerda(123, 5), "00123");
  EXPECT_EQ(ZerosAEsquerda(123456, 4), "3456");
  EXPECT_EQ(ZerosAEsquerda(-5, 3), "0-5");
  EXPECT_EQ(ZerosAEsquerda(7, 0), "");

  EXPECT_EQ(PosicaoAPartirDe("a", "banana", 1), 2);
  EXPECT_EQ(PosicaoAPartirDe("a", "banana", 3), 4);
  EXPECT_EQ(PosicaoAPartirDe("na", "ção banana", 6), 7);  // positions count characters
  EXPECT_EQ(PosicaoAPartirDe("a", "banana", 7), 0);
  EXPECT_EQ(PosicaoAPartirDe("", "banana", 1), 0);

  EXPECT_TRUE(CNPJValido("11.222.333/0001-81"));
  EXPECT_FALSE(CNPJValido("11.222.333/0001-82"));
  EXPECT_TRUE(CPFValido("111.444.777-35"));
  EXPECT_FALSE(CPFValido(""));
  EXPECT_TRUE(TextoSoDeDigitos("0123"));
  EXPECT_FALSE(TextoSoDeDigitos(""));
  EXPECT_FALSE(TextoSoDeDigitos("12 3"));
  EXPECT_EQ(EscolherValor(true, std::string("a"), "b"), "a");
  EXPECT_EQ(EscolherValor(false, 1, 2.5), 2.5);
}

TEST(DfeAuxiliarTest, FusoHorarioDoSistemaFollowsTZ) {
  // The value is copied because setenv may invalidate the pointer getenv returned; afterwards the
  // pointer only tells whether TZ was set at all.
  const char* antigo = std::getenv("TZ");
  const std::string guardado = antigo ? antigo : "";
  struct {
    // POSIX counts hours west of Greenwich as positive, so the sign is the reverse of the offset
    // written in a document.
    const char* tz;
    const char* fuso;
  } casos[] = {{"UTC0", "+00:00"}, {"BRT3", "-03:00"}, {"IST-5:30", "+05:30"}};
  for (const auto& c : casos) {
    setenv("TZ", c.tz, 1);
    // The C library is only sure to take up the new TZ after tzset.
    tzset();
    EXPECT_EQ(FusoHorarioDoSistema(), c.fuso) << c.tz;
  }
  if (antigo) setenv("TZ", guardado.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(DfeAuxiliarTest, TimeZoneConfRules) {
  TTimeZoneConf tz;
  tz.SetTimeZoneStr("-03:00");
  EXPECT_EQ(tz.TimeZoneStr(), "");  // outside tzManual nothing is kept
  tz.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  // Manual mode with no zone stored falls back to the system's; setting a blank text later returns
  // to that state.
  EXPECT_EQ(tz.TimeZoneStr(), FusoHorarioDoSistema());
  tz.SetTimeZoneStr("-03:00");
  EXPECT_EQ(tz.TimeZoneStr(), "-03:00");
  struct {
    const char* valor;
    const char* erro;
  } ruins[] = {
      {"-3:00", "Tamanho de TimeZone deve ser 6. Ex: -03:00"},
      {"003:00", "Primeiro caractere deve ser \"+,-\". Ex: -03:00"},
      {"-03-00", "Quarto caractere deve ser \":\". Ex: -03:00"},
      {"+15:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-12:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-ab:00", "Hora deve estar entre -11 a +14. Ex: -03:00"},
      {"-03:60", "Minuto deve estar entre 0 a 59. Ex: -03:00"},
  };
  for (const auto& r : ruins) {
    try {
      tz.SetTimeZoneStr(r.valor);
      ADD_FAILURE() << r.valor;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), r.erro) << r.valor;
    }
    // A refused value leaves the earlier zone in place.
    EXPECT_EQ(tz.TimeZoneStr(), "-03:00");
  }
  tz.SetTimeZoneStr("+14:00");
  EXPECT_EQ(tz.TimeZoneStr(), "+14:00");
  tz.SetTimeZoneStr("  ");
  EXPECT_EQ(tz.TimeZoneStr(), FusoHorarioDoSistema());

  TTimeZoneConf copia;
  copia.Assign(tz);
  EXPECT_EQ(copia.ModoDeteccao(), TTimeZoneModoDeteccao::tzManual);
  EXPECT_EQ(copia.TimeZoneStr(), tz.TimeZoneStr());
  copia.Assign(copia);
  tz.SetModoDeteccao(TTimeZoneModoDeteccao::tzSistema);
  EXPECT_EQ(tz.TimeZoneStr(), "");
}

TEST(DfeAuxiliarTest, ThreadInstanceIsStableAndLocked) {
  TTimeZoneConf& a = InstanciaTimeZoneConf();
  EXPECT_EQ(&a, &InstanciaTimeZoneConf());
  TTimeZoneConf manual;
  manual.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
  manual.SetTimeZoneStr("-04:00");
  TTimeZoneConf sistema;
  // Both threads use the reference taken above, so they work on one object. The writer alternates
  // between two states, and the reader must see one of them whole, not the manual mode without its
  // zone.
  std::thread t1([&] {
    for (int i = 0; i < 2000; ++i) a.Assign(i % 2 ? manual : sistema);
  });
  std::thread t2([&] {
    for (int i = 0; i < 2000; ++i) {
      const std::string s = a.TimeZoneStr();
      EXPECT_TRUE(s.empty() || s == "-04:00") << s;
    }
  });
  t1.join();
  t2.join();
  a.Assign(sistema);
}

}  // namespace
