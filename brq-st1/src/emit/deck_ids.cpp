// Errors of the script's own analyses in the deck's terms: the module numbers nodes and bars in
// the order the script makes them, the deck by the ids it wrote.
#include "brq_model/number_text.hpp"
#include "brq_st1/emit.hpp"

namespace brq_st1::emit {

std::string deck_id_call(std::string& out, ScriptNames& names, std::string_view call) {
  if (!names.bound("_deck_ids")) {
    if (!names.bound("re")) {
      out += "import re\n";
      names.bind("re");
    }
    out += "\n\ndef _deck_ids(call):\n"
           "    \"\"\"call(); its error names the deck's nodes and bars, not the numbers the model gave them.\"\"\"\n"
           "    try:\n"
           "        return call()\n"
           "    except ValueError as e:\n"
           "        named = {(\"node\", v): k for k, v in nodes.items()}\n"
           "        named.update({(\"bar\", v): k for k, v in bars.items()})\n"
           "        text = re.sub(r\"\\b(node|bar) (-?\\d+)\\b\",\n"
           "                      lambda g: g[1] + \" \" + str(named.get((g[1], int(g[2])), g[2])), str(e))\n"
           "        e.args = (text,) + e.args[1:]\n"
           "        raise\n"
           "\n\n";
    names.bind("_deck_ids");
  }
  return brq_model::fmt("_deck_ids({})", call);
}

}  // namespace brq_st1::emit
