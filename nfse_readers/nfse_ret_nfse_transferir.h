#pragma once
// The hand-over of an NFS-e record, generated from the model's data files.
class TNFSe;

namespace NFSeRetorno {

// Moves every property of `de` into `para` (parts recursively, owning lists
// handed over); `de` is left to be freed.
void TransferirNFSe(TNFSe& de, TNFSe& para);

}  // namespace NFSeRetorno
