/* Indirect calls and program-memory reads for the PIC16 family.
   The caller puts the program address in ___DoICPHiAddr:___DoICPLoAddr and keeps PCLATH in
   ___DoICPSavePCLATH around the call. Writing PCL jumps to the address: for a call through a
   function pointer the target's RETURN goes back to our caller; for a constant read the address
   holds a RETLW, which returns the byte in W. */

unsigned char __DoICPLoAddr;
unsigned char __DoICPHiAddr;
unsigned char __DoICPSavePCLATH;

void ____DoICF(void)
{
  asm {
    MOVF	___DoICPHiAddr, 0
    MOVWF	PCLATH
    MOVF	___DoICPLoAddr, 0
    MOVWF	PCL
  }
}

void ____DoICP(void)
{
  asm {
    MOVF	___DoICPHiAddr, 0
    MOVWF	PCLATH
    MOVF	___DoICPLoAddr, 0
    MOVWF	PCL
  }
}
