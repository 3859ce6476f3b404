import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.security.GeneralSecurityException;
import java.security.KeyFactory;
import java.security.MessageDigest;
import java.security.PrivateKey;
import java.security.Signature;
import java.security.cert.CertificateFactory;
import java.security.cert.X509Certificate;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.Enumeration;
import java.util.List;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;
import java.util.zip.ZipOutputStream;

/**
 * Stand-in signer: "CERT.PEM KEY.PK8 IN.APK OUT.APK". It is not a jarsigner or APK signature
 * scheme signer; it writes OUT.APK as IN.APK's entries (earlier META-INF signature files dropped)
 * preceded by three entries:
 *   META-INF/MANIFEST.MF  "Manifest-Version: 1.0", then per entry, in archive order, a section
 *                         "Name: NAME" / "SHA-256-Digest: BASE64" (lines wrapped at 72 bytes);
 *   META-INF/CERT.SF      "Signature-Version: 1.0" and "SHA-256-Digest-Manifest: BASE64" of
 *                         MANIFEST.MF;
 *   META-INF/CERT.SIG     the raw SHA256withRSA signature of CERT.SF's bytes made with KEY.PK8
 *                         (an unencrypted PKCS#8 RSA key, DER), which must belong to the X.509
 *                         certificate in CERT.PEM.
 * Exit code 0 on success; otherwise 1 with the reason on standard error.
 */
public final class SignApk {
    private static final String CREATED_BY = "Created-By: 1.0 (Quobin signapk)";

    private static int usage() {
        System.err.println("usage: signapk CERT.PEM KEY.PK8 IN.APK OUT.APK");
        return 2;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String[] args) {
        if (args.length != 4) return usage();
        try {
            X509Certificate cert = readCertificate(Paths.get(args[0]));
            PrivateKey key = readKey(Paths.get(args[1]));
            checkPair(cert, key);
            sign(Paths.get(args[2]), Paths.get(args[3]), key);
            System.out.println("I: signed " + args[3]);
            return 0;
        } catch (IOException | GeneralSecurityException | RuntimeException e) {
            System.err.println("E: " + e.getMessage());
            return 1;
        }
    }

    private static X509Certificate readCertificate(Path pem) throws IOException, GeneralSecurityException {
        try (InputStream in = Files.newInputStream(pem)) {
            return (X509Certificate) CertificateFactory.getInstance("X.509").generateCertificate(in);
        }
    }

    private static PrivateKey readKey(Path pk8) throws IOException, GeneralSecurityException {
        byte[] der = Files.readAllBytes(pk8);
        return KeyFactory.getInstance("RSA").generatePrivate(new PKCS8EncodedKeySpec(der));
    }

    private static void checkPair(X509Certificate cert, PrivateKey key) throws GeneralSecurityException {
        byte[] probe = "quobin".getBytes(StandardCharsets.US_ASCII);
        Signature s = Signature.getInstance("SHA256withRSA");
        s.initSign(key);
        s.update(probe);
        byte[] sig = s.sign();
        Signature v = Signature.getInstance("SHA256withRSA");
        v.initVerify(cert.getPublicKey());
        v.update(probe);
        if (!v.verify(sig)) throw new GeneralSecurityException("the key does not belong to the certificate");
    }

    private static boolean isSignatureFile(String name) {
        String upper = name.toUpperCase();
        return upper.equals("META-INF/MANIFEST.MF") || (upper.startsWith("META-INF/")
            && (upper.endsWith(".SF") || upper.endsWith(".RSA") || upper.endsWith(".DSA")
                || upper.endsWith(".EC") || upper.endsWith(".SIG")));
    }

    private static String base64(byte[] bytes) {
        return Base64.getEncoder().encodeToString(bytes);
    }

    // One manifest header line, continued on lines that start with a space after 72 bytes.
    private static void header(StringBuilder out, String line) {
        byte[] bytes = line.getBytes(StandardCharsets.UTF_8);
        int start = 0, limit = 72;
        while (bytes.length - start > limit) {
            int end = start + limit;
            while ((bytes[end] & 0xC0) == 0x80) --end; // never split a UTF-8 sequence
            out.append(new String(bytes, start, end - start, StandardCharsets.UTF_8)).append("\r\n ");
            start = end;
            limit = 71;
        }
        out.append(new String(bytes, start, bytes.length - start, StandardCharsets.UTF_8)).append("\r\n");
    }

    private static void sign(Path in, Path out, PrivateKey key) throws IOException, GeneralSecurityException {
        List<ZipEntry> entries = new ArrayList<>();
        StringBuilder manifest = new StringBuilder("Manifest-Version: 1.0\r\n" + CREATED_BY + "\r\n\r\n");
        try (ZipFile zip = new ZipFile(in.toFile())) {
            Enumeration<? extends ZipEntry> all = zip.entries();
            while (all.hasMoreElements()) {
                ZipEntry e = all.nextElement();
                if (e.isDirectory() || isSignatureFile(e.getName())) continue;
                entries.add(e);
                MessageDigest md = MessageDigest.getInstance("SHA-256");
                try (InputStream s = zip.getInputStream(e)) {
                    md.update(s.readAllBytes());
                }
                header(manifest, "Name: " + e.getName());
                header(manifest, "SHA-256-Digest: " + base64(md.digest()));
                manifest.append("\r\n");
            }
            byte[] mf = manifest.toString().getBytes(StandardCharsets.UTF_8);
            String sfText = "Signature-Version: 1.0\r\n" + CREATED_BY + "\r\nSHA-256-Digest-Manifest: "
                + base64(MessageDigest.getInstance("SHA-256").digest(mf)) + "\r\n\r\n";
            byte[] sf = sfText.getBytes(StandardCharsets.UTF_8);
            Signature s = Signature.getInstance("SHA256withRSA");
            s.initSign(key);
            s.update(sf);
            byte[] sig = s.sign();

            Path target = out.toAbsolutePath();
            Path partial = target.resolveSibling(target.getFileName() + ".part");
            try (OutputStream os = Files.newOutputStream(partial);
                 ZipOutputStream zout = new ZipOutputStream(os)) {
                put(zout, "META-INF/MANIFEST.MF", mf);
                put(zout, "META-INF/CERT.SF", sf);
                put(zout, "META-INF/CERT.SIG", sig);
                for (ZipEntry e : entries) {
                    try (InputStream s2 = zip.getInputStream(e)) {
                        put(zout, e.getName(), s2.readAllBytes());
                    }
                }
            } catch (IOException e) {
                Files.deleteIfExists(partial);
                throw e;
            }
            Files.move(partial, target, StandardCopyOption.REPLACE_EXISTING);
        }
    }

    private static void put(ZipOutputStream zip, String name, byte[] bytes) throws IOException {
        zip.putNextEntry(new ZipEntry(name));
        zip.write(bytes);
        zip.closeEntry();
    }
}
