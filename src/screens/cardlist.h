#pragma once

#include <QStringList>

class Dataset;
class ListGrid;

// Helpers the card screens share.

// Shows a shared dataset of cards or stock rows in a list grid: the given fields, in
// order, each with its title and a width that fits its values.
void showCardList(ListGrid *grid, Dataset *dataset, const QStringList &fields);
