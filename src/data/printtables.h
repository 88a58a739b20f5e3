#pragma once

#include <QString>

class Dataset;
class Report;

// The data module's print tables as the templates name them: qkhdb_s over qkh
// ("select * from tb_khb"), qdddb_s over qdd ("select * from tb_mxb", the detail of
// qkhdb_s on zdjh, ordered by zdjh and ixh as a number), qkdst_s over qkdst
// ("select * from x_hkbdy"), all on the local connection.
void addPrintTableLinks(Report &report, Dataset *qkh, Dataset *qdd, Dataset *qkdst, const QString &localConnectionName);
