#pragma once
// The two ways a lookup compares a text, as each routine that takes it says
// (the program's toolbox and the data-set helper, which sit in different
// layers and both need it).
enum class TModeBusca { tmExato, tmLike };
