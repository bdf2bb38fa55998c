// The deck's JSON Schema: the golden text, and the layout rules it follows.
#include "brq_io/deck.hpp"

#include <gtest/gtest.h>

#include "brq_io/text_file.hpp"

namespace {

// The generated schema must equal the golden file and must come out identical on a second call. It
// ends with exactly one newline, because the byte before the last one is not '\n'.
TEST(DeckSchema, MatchesTheGoldenCopy) {
  const std::string text = brq_io::model_schema_json();
  EXPECT_EQ(text, brq_io::read_text_file(BRQ_IO_TEST_DATA "/model_schema.json"));
  EXPECT_EQ(text, brq_io::model_schema_json());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text[text.size() - 2], '\n');
}

// Fixes the layout: two-space indents, one array item per line, and key order inside a property
// (description, type, default, items, maxItems, minItems). A nullable field takes a type array
// with "null", and a nullable reference to a definition is an anyOf with a null type.
TEST(DeckSchema, KeyOrderAndForms) {
  const std::string text = brq_io::model_schema_json();
  auto contains = [&](const std::string& piece) { return text.find(piece) != std::string::npos; };
  EXPECT_TRUE(contains("    \"elastic_full\": {\n"
                       "          \"description\": \"REF-1 coupled elastic support: the symmetric 6x6 stiffness as "
                       "its **column-packed lower triangle**\\n`[K00, K10..K50, K11, K21..K51, K22, ..., K55]` (21 "
                       "entries), in the node's support frame. The spring\\nDOFs must be left free (not in "
                       "`fixed`).\",\n"
                       "          \"type\": [\n            \"array\",\n            \"null\"\n          ],\n"
                       "          \"default\": null,\n"
                       "          \"items\": {\n            \"type\": \"number\",\n            \"format\": \"double\"\n          },\n"
                       "          \"maxItems\": 21,\n          \"minItems\": 21\n        },"));
  EXPECT_TRUE(contains("\"divisions\": {\n          \"type\": [\n            \"integer\",\n            \"null\"\n"
                       "          ],\n          \"format\": \"uint\",\n          \"default\": null,\n"
                       "          \"minimum\": 0\n        },"));
  EXPECT_TRUE(contains("\"props\": {\n          \"anyOf\": [\n            {\n              \"$ref\": \"#/$defs/PropsDto\"\n"
                       "            },\n            {\n              \"type\": \"null\"\n            }\n          ]\n        },"));
  EXPECT_TRUE(contains("\"units\": {\n      \"description\": \"Informational only (the engine is unit-agnostic except "
                       "code laws); accepts arbitrary content.\",\n      \"default\": null\n    }"));
  EXPECT_TRUE(contains("\"g_dyn\": {\n          \"type\": \"number\",\n          \"format\": \"double\",\n"
                       "          \"default\": 9.81\n        },"));
  // The key "E" keeps its upper case in the schema.
  EXPECT_TRUE(contains("\"properties\": {\n        \"E\": {"));
  // Non-ASCII text such as ⇒ is written as is, not as an escape, or this search would fail.
  EXPECT_TRUE(contains("8 equal segments ⇒ 9 sections"));
  EXPECT_TRUE(contains("\"required\": [\n        \"id\",\n        \"n1\",\n        \"n2\",\n        \"section\",\n"
                       "        \"material\"\n      ]"));
}

}  // namespace
