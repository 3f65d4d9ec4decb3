"""Result files written directly (not by symexp), to measure expcalc on
many definitions and on one very long expression.

Each file has the header of a result file, VALUES value lines and then its
statements, all with CR LF line ends and expression text broken into lines
of 70 characters as symexp writes it.
"""

VALUES = 100


def _header(title):
    lines = [f"% {title}", ""]
    lines += [f"a{i}={1 + (i % 7) * 0.25:g};" for i in range(1, VALUES + 1)]
    return lines


def _wrap(name, text):
    """`name= ` and then the text in lines of 70 characters, then `;`."""
    lines = ["", f"{name}= "]
    while len(text) > 70:
        cut = max(text.rfind("+", 1, 70), text.rfind("*", 1, 70))
        lines.append(text[:cut].ljust(70))
        text = text[cut:]
    lines.append(text + ";")
    return lines


def definitions(count, kind):
    """`count` definitions in all, value lines included. kind "old": every
    statement uses the first value lines, the oldest entries of the table;
    kind "recent": every statement uses the two statements before it."""
    lines = _header(f"{count} definitions, {kind}")
    for k in range(1, count - VALUES + 1):
        if kind == "old" or k < 3:
            body = "a1*a2-a3*a4+a5*a6-a7*a8+a9"
        else:
            body = f"s{k - 1}*0.5+s{k - 2}*0.25-0.75+0.125"
        lines.append(f"s{k}={body};")
    return "\r\n".join(lines) + "\r\n"


def one_expression(products):
    """One determinant of `products` products of three value names each."""
    lines = _header(f"one expression of {products} products")
    terms = []
    for k in range(products):
        i, j, m = k % VALUES + 1, (k * 7) % VALUES + 1, (k * 13) % VALUES + 1
        terms.append(("-" if k % 3 == 1 else "+") + f"a{i}*a{j}*a{m}")
    text = "".join(terms).lstrip("+")
    lines += _wrap("det", text)
    return "\r\n".join(lines) + "\r\n"
