// The desktop's table: the champions on the file toppop.res on disk. Kept apart from the table's
// rules so that a build without the file store (the browser's) links the rules alone.
#include <memory>
#include <utility>

#include "champions/champions.h"
#include "champions/store.h"

namespace fifteen {

Champions::Champions(std::filesystem::path file)
    : Champions(std::make_unique<ChampionsStore>(std::move(file))) {}

}  // namespace fifteen
