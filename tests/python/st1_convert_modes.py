"""A deck converted strictly from its text, or leniently from a file as a user's deck would be."""
import brasquel


def convert(mode, deck, tmp_path):
    if mode == "strict":
        return brasquel.import_st1(deck)
    path = tmp_path / "deck.st1"
    path.write_text(deck)
    return brasquel.import_st1_file(str(path))
