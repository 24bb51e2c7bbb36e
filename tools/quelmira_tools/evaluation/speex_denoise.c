/* Baseline denoiser for the evaluation harness: the speexdsp preprocessor with denoising on, over a raw
   float32 mono 48 kHz file, in frames of 480 samples (10 ms).
     cc -O2 speex_denoise.c -lspeexdsp -o speex_denoise && ./speex_denoise in.f32 out.f32 */
#include <speex/speex_preprocess.h>
#include <stdio.h>
#include <stdlib.h>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf (stderr, "usage: speex_denoise in.f32 out.f32\n");
        return 2;
    }
    FILE* in = fopen (argv[1], "rb");
    FILE* out = fopen (argv[2], "wb");
    if (! in || ! out)
    {
        fprintf (stderr, "cannot open files\n");
        return 1;
    }
    enum { frame = 480 };
    SpeexPreprocessState* st = speex_preprocess_state_init (frame, 48000);
    int on = 1;
    speex_preprocess_ctl (st, SPEEX_PREPROCESS_SET_DENOISE, &on);
    float f[frame];
    spx_int16_t s[frame];
    size_t n;
    while ((n = fread (f, sizeof (float), frame, in)) > 0)
    {
        for (size_t i = 0; i < frame; ++i)
        {
            float v = i < n ? f[i] * 32768.0f : 0.0f;
            s[i] = (spx_int16_t) (v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : v));
        }
        speex_preprocess_run (st, s);
        for (size_t i = 0; i < n; ++i)
            f[i] = s[i] / 32768.0f;
        fwrite (f, sizeof (float), n, out);
    }
    speex_preprocess_state_destroy (st);
    fclose (in);
    fclose (out);
    return 0;
}
