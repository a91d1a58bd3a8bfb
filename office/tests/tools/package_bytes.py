"""The package inside a workbook file, for the test tools: protected files
are decrypted with msoffcrypto (an independent implementation)."""
import io

import msoffcrypto


def read_package(path, password):
    """The file's bytes, decrypted first unless password is "-"."""
    with open(path, "rb") as f:
        data = f.read()
    if password != "-":
        office = msoffcrypto.OfficeFile(io.BytesIO(data))
        office.load_key(password=password)
        out = io.BytesIO()
        office.decrypt(out)
        data = out.getvalue()
    return data
