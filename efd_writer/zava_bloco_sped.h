#pragma once
// What every block writer of the file (0, B, C, D, E, G, H, K, 1, 9) shares:
// its fixed records, made with the block and made anew whenever its records
// are cleared, and the closing record with the block's line count.
#include <memory>
#include <string_view>
#include <vector>

#include "efd_writer/zava_txt_class.h"

class TBlocoSPED : public TZAVaSPED {
 public:
  // Frees every record (the fixed ones with all below them), clears the
  // buffer and the line counts, and makes the fixed records anew.
  void LimpaRegistros() override;

  // The opening record and every record below it (block 0: from 0000).
  virtual void WriteAbertura() {}
  // The closing record.
  virtual void WriteEncerramento() {}
  // The block may stay open after its opening, for more records to come
  // before its closing record (block C with data, written in batches).
  virtual bool PodeFicarAberto() const { return false; }
  // Sets the closing record's line count back to 0 (the block not yet closed).
  void ZerarEncerramento();

 protected:
  TBlocoSPED() = default;

  class TRegistroFixoBase {
   public:
    virtual ~TRegistroFixoBase() = default;
    virtual void Liberar() = 0;
    virtual void Criar() = 0;
    virtual int* Contagem() = 0;
  };

  // A fixed record of the block, held like a unique_ptr. Given its count
  // field it is the block's closing record (QTD_LIN_x).
  template <class T>
  class TRegistroFixo final : public TRegistroFixoBase {
   public:
    explicit TRegistroFixo(TBlocoSPED* ADono, int T::*AContagem = nullptr) : FContagem(AContagem) {
      ADono->Registrar(*this, AContagem != nullptr);
    }
    T* get() const { return FRegistro.get(); }
    T* operator->() const { return FRegistro.get(); }
    T& operator*() const { return *FRegistro; }
    explicit operator bool() const { return static_cast<bool>(FRegistro); }
    void Liberar() override { FRegistro.reset(); }
    void Criar() override { FRegistro = std::make_unique<T>(); }
    int* Contagem() override { return FContagem && FRegistro ? &(FRegistro.get()->*FContagem) : nullptr; }

   private:
    std::unique_ptr<T> FRegistro = std::make_unique<T>();
    int T::*FContagem;
  };

  // Writes the closing line ACodigo ("C990") with the block's line count.
  // The count is every line of the block: the closing line itself and the
  // line its after event adds, which follows the closing line but belongs
  // to the block, included. Before/after events add a non-empty answer.
  void GravaEncerramento(std::string_view ACodigo, const TWriteRegistroEvent& AAntes = nullptr,
                         const TWriteRegistroEvent& ANaLinha = nullptr,
                         const TWriteRegistroEvent& ADepois = nullptr);

 private:
  void Registrar(TRegistroFixoBase& AFixo, bool AEncerramento);
  std::vector<TRegistroFixoBase*> FFixos;
  TRegistroFixoBase* FEncerramento = nullptr;
};
